// Printing of result envelopes and decoding of service answers.
#pragma once

#include <string_view>

#include "json/value.h"
#include "mem/pages.h"

namespace helpers {

// Writes `data` as one line of compact JSON on standard output, unless
// `silent`: in one write when it is small, else in pieces as it is encoded
// (json::WriteInPieces), so that a large envelope is never held whole. A
// failed write is ignored (nothing more is written after it). Ends the
// process with the fatal log line, and nothing written, when `data` cannot
// be encoded.
void MarshalAndPrint(const json::Value& data, bool silent);

// Decodes an answer into a map: the members of a top-level object, an absent
// map for a top-level null, an empty map for anything else or invalid text.
json::Value UnmarshalJSONToMap(std::string_view jsonStr);
// The same for an answer held in a block, which the decoding uses up: a
// large answer's memory goes back as it is read (json::Parse).
json::Value UnmarshalJSONToMap(mem::GrowingBlock answer);

// Decodes an answer into a list of maps: for a top-level array one slot per
// element (an object's members, or an absent map for any other element);
// an absent list for anything else or invalid text.
json::Value UnmarshalJSONToSliceOfMap(std::string_view jsonStr);
// The same for an answer held in a block, which the decoding uses up.
json::Value UnmarshalJSONToSliceOfMap(mem::GrowingBlock answer);

}  // namespace helpers
