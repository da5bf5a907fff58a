// Reads JSON text (RFC 8259) into a generic value.
//
// Contract:
// - The whole text must be exactly one JSON value, optionally surrounded by
//   blanks, tabs, line feeds and carriage returns; anything else (an empty
//   text, a byte-order mark, trailing text, a raw control character in a
//   string, nesting deeper than kMaxDepth) is invalid and yields nothing.
// - Objects keep the later of repeated keys. Numbers become the nearest
//   double; a number too large for a double becomes null, one too small
//   becomes zero with its sign. Invalid UTF-8 bytes (one each) and lone
//   surrogate escapes become U+FFFD.
// - Nesting is handled with an explicit stack, never machine recursion.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "json/value.h"
#include "mem/pages.h"

namespace json {

// Deepest nesting of arrays and objects that a text may have.
inline constexpr std::size_t kMaxDepth = 10000;

// Parses `text`; nullopt when it is not valid JSON.
std::optional<Value> Parse(std::string_view text);

// The same for the bytes of `text`, which the reader uses up: as it passes
// them it gives the memory of a mapped block back (mem::GrowingBlock::
// DiscardPages), so that a large text and its tree are not both held whole.
std::optional<Value> Parse(mem::GrowingBlock text);

}  // namespace json
