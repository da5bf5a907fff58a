// Round trip: decode, write, decode again gives the same value, and writing
// that again (or a copy of it) gives the same text. Reading a block that the
// reader uses up decodes the same, and writing in pieces gives the same text.
// Raw bytes written as a text always read back as a text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "json/reader.h"
#include "json/writer.h"
#include "mem/pages.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<json::Value> value = json::Parse(text);
  mem::GrowingBlock block;
  block.Append(text);
  const std::optional<json::Value> used_up = json::Parse(std::move(block));
  Check(used_up.has_value() == value.has_value());
  if (value) {
    Check(*used_up == *value);
    const std::string written = json::ToText(*value);
    const std::optional<json::Value> again = json::Parse(written);
    Check(again.has_value());
    Check(*again == *value);
    Check(json::ToText(*again) == written);
    // A copy holds its texts outside the tree: written through the general
    // path, it must match what the decoded tree wrote.
    Check(json::ToText(json::Value(*value)) == written);
    std::string pieces;
    Check(!json::WriteInPieces(*value, "\n", [&pieces](std::string_view piece) {
      pieces += piece;
      return true;
    }));
    Check(pieces == written + "\n");
  }

  const json::Value raw(text);
  const std::string quoted = json::ToText(raw);
  const std::optional<json::Value> decoded = json::Parse(quoted);
  Check(decoded.has_value() && decoded->IsText());
  // Valid UTF-8 comes back unchanged; every other byte becomes U+FFFD.
  std::string expected;
  for (const char* p = text.data(); p != text.data() + text.size();) {
    std::size_t length = 1;
    if (static_cast<unsigned char>(*p) >= 0x80) {
      length = text::Utf8SequenceLength(p, text.data() + text.size());
      if (length == 0) {
        expected += "\xef\xbf\xbd";
        ++p;
        continue;
      }
    }
    expected.append(p, length);
    p += length;
  }
  Check(decoded->AsText() == expected);
  Check(json::ToText(*decoded) == json::ToText(json::Value(expected)));
  return 0;
}
