// Any text as an unquoted YAML scalar: resolution never crashes, and an
// integer's text form resolves back to the same integer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/text_form.h"
#include "config/yaml_scalar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  config::Value value = config::ResolvePlainScalar(text);
  auto written = config::TextForm(value);
  if (const config::Integer* number = value.AsInt()) {
    config::Value again = config::ResolvePlainScalar(*written);
    const config::Integer* back = again.AsInt();
    if (!back || back->magnitude != number->magnitude ||
        (back->negative != number->negative && number->magnitude != 0)) {
      std::abort();
    }
  }
  if (value.AsText() && *written != text) std::abort();
  return 0;
}
