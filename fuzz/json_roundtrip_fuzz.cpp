// Round trip: decode, write, decode again gives the same value, and writing
// that again (or a copy of it) gives the same text. Raw bytes written as a
// text always read back as a text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "json/reader.h"
#include "text/utf8.h"
#include "json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const std::optional<json::Value> value = json::Parse(text)) {
    const std::string written = json::TextForm(*value);
    const std::optional<json::Value> again = json::Parse(written);
    Check(again.has_value());
    Check(*again == *value);
    Check(json::TextForm(*again) == written);
    // A copy holds its texts outside the tree: written through the general
    // path, it must match what the decoded tree wrote.
    Check(json::TextForm(json::Value(*value)) == written);
  }

  const json::Value raw(text);
  const std::string quoted = json::TextForm(raw);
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
  Check(json::TextForm(*decoded) == json::TextForm(json::Value(expected)));
  return 0;
}
