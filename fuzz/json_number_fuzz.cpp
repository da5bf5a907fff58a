// Numbers against the standard library: a number text decodes to the same
// double as std::from_chars gives (when in range), and a double written in
// plain decimal form is the shortest fixed form of std::to_chars, and any
// finite double's plain form reads back as it. Whether a value holding any
// double can be written is known before writing it, whole or in pieces.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "json/reader.h"
#include "json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // As a number text.
  if (const std::optional<json::Value> value = json::Parse(text); value && value->IsNumber()) {
    double expected = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\n' || *begin == '\r' || *begin == '\t')) ++begin;
    while (end != begin && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r' || end[-1] == '\t')) --end;
    const auto [stop, error] = std::from_chars(begin, end, expected);
    Check(stop == end);
    if (error == std::errc()) {
      const double decoded = value->AsNumber();
      Check(std::memcmp(&decoded, &expected, sizeof decoded) == 0);
    }
  }

  // As the bits of a double.
  if (size >= sizeof(double)) {
    double number;
    std::memcpy(&number, data, sizeof number);
    if (std::isfinite(number)) {
      // The plain form of any number reads back as it, without an exponent.
      char plain[json::kMaxPlainDecimal];
      const char* end = json::WritePlainDecimal(plain, number);
      double again = 0;
      const auto [stop, error] = std::from_chars(plain, end, again);
      Check(stop == end && error == std::errc() && std::memcmp(&again, &number, sizeof again) == 0);
      Check(std::string_view(plain, static_cast<std::size_t>(end - plain)).find_first_of("eE") == std::string::npos);
    }
    // Whether a value holding the number can be written is known without
    // writing it, with Write's error, also in a decoded tree changed after.
    json::Value built = json::Value::ArrayOf({json::Value(1), json::Value(number)});
    std::optional<json::Value> decoded = json::Parse(R"([{"a":[1,2]},3])");
    Check(decoded.has_value());
    (*decoded)[0]["a"][1] = number;
    for (const json::Value* tree : {&built, &*decoded}) {
      const base::Result<json::Encoded> whole = json::Write(*tree);
      const base::Error checked = json::CheckWritable(*tree);
      Check(whole.ok() ? !checked : checked == whole.error());
      std::size_t pieces = 0;
      const base::Error error = json::WriteInPieces(*tree, {}, [&pieces](std::string_view) {
        ++pieces;
        return true;
      });
      Check(error == checked && pieces == (checked ? 0u : 1u));
    }
    const double magnitude = std::fabs(number);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
      char expected[400];
      const char* end = std::to_chars(expected, expected + sizeof expected, number, std::chars_format::fixed).ptr;
      std::string_view fixed(expected, static_cast<std::size_t>(end - expected));
      if (magnitude >= 1e15 || number == std::trunc(number)) {
        // Integers and large numbers: plain decimal digits that read back.
        const std::string written = json::ToText(json::Value(number));
        const std::optional<json::Value> again = json::Parse(written);
        Check(again && again->AsNumber() == number && written.find_first_of("eE") == std::string::npos);
      } else {
        Check(json::ToText(json::Value(number)) == fixed);
      }
    }
  }
  return 0;
}
