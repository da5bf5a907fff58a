// Any bytes given to the hcl configuration reader: no crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/formats.h"
#include "config/text_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config::ReadResult result = config::ParseFormat("hcl", {reinterpret_cast<const char*>(data), size});
  if (!result.ok()) return 0;
  for (const auto& [key, value] : *result) (void)config::TextForm(value);
  return 0;
}
