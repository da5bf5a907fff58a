// Properties of the two ways texts from outside are made safe for messages:
// quoting leaves valid UTF-8 without control characters; escaping control
// characters changes nothing in a text without them, leaves none behind, and
// reads back to the very text it came from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "text/controls.h"
#include "text/quote.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string quoted = text::Quote(input);
  Check(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  Check(text::IsUtf8(quoted));
  Check(!text::HasControls(quoted));

  const std::string escaped = text::EscapeControls(input);
  Check(!text::HasControls(escaped));
  if (!text::HasControls(input)) {
    Check(escaped == input);
  } else {
    Check(text::UnescapeControls(escaped) == input);
  }
  return 0;
}
