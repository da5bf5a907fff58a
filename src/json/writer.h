// Writes a generic value as compact JSON text.
//
// Contract:
// - No whitespace between tokens; object members in ascending order of key
//   bytes; absent arrays and objects written null.
// - Texts escape the quotation mark, backslash and control characters
//   (\b \f \n \r \t, others \u00XX), and < > & U+2028 U+2029 as \u003c
//   \u003e \u0026 \u2028 \u2029; each byte that is not part of valid UTF-8
//   becomes \ufffd; every other character is written as its UTF-8 bytes.
// - Numbers use the shortest digits that read back as the same double: plain
//   decimal for zero and magnitudes in [1e-6, 1e21), exponent form (1e+21,
//   1.5e-7) otherwise; negative zero is -0.
// - NaN and infinities cannot be written: the result is then an error; so is
//   running out of memory ("json: out of memory").
// - The text can be had whole (Write) or in pieces as it is written
//   (WriteInPieces); the bytes are the same.
// - Nesting is handled with an explicit stack, never machine recursion.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace json {

// The written text in one heap block.
class Encoded {
 public:
  // The JSON text followed by the trailer.
  std::string_view text() const noexcept { return {data_.get(), size_}; }

 private:
  friend class Encoder;
  // Frees a malloc'd block, or unmaps a mapped one of `mapped` bytes.
  struct Free {
    std::size_t mapped;  // value-initialized to 0 with the pointer
    void operator()(char* block) const noexcept;
  };
  std::unique_ptr<char, Free> data_;
  std::size_t size_ = 0;
};

// Writes `value` as compact JSON followed by `trailer` (e.g. "\n"); the error
// says why it cannot be written.
base::Result<Encoded> Write(const Value& value, std::string_view trailer = {});

// Receives the written text piece by piece; returns false to stop the writing.
using PieceSink = std::function<bool(std::string_view piece)>;

// Writes the same text as Write, handing it to `sink` in pieces of about
// kPieceSize bytes as it goes, so that a large text is never held whole;
// stops early when the sink says so. A value that cannot be written gives
// the error of Write before any piece is handed over (its numbers are
// checked first; those of a decoded tree left as it was decoded need no
// check). Running out of memory on the way is the one error that can come
// after pieces have gone.
base::Error WriteInPieces(const Value& value, std::string_view trailer, const PieceSink& sink);

// The size from which WriteInPieces hands a piece over.
inline constexpr std::size_t kPieceSize = std::size_t{512} << 10;

// The error Write would give for `value` (a NaN or an infinity, the first
// in the order of writing), or none; found without writing.
base::Error CheckWritable(const Value& value);

// The compact JSON text of `value`; empty when it cannot be written.
std::string ToText(const Value& value);

// Room that WritePlainDecimal may need: a sign, "0.", 323 zeros and 17 digits.
inline constexpr std::size_t kMaxPlainDecimal = 350;

// Writes finite `number` at `out` in plain decimal form, never with an
// exponent, using the shortest digits that read back as the same double
// (1.5, 1000, 100000000000000000000000 for 1e23, 0.0000001, -0); returns the
// end. Numbers are written this way in JSON text from 1e-6 to below 1e21.
char* WritePlainDecimal(char* out, double number) noexcept;

}  // namespace json
