// Decodes arbitrary bytes; whatever decodes must also be writable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/reader.h"
#include "json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<json::Value> value = json::Parse(text);
  if (value && !json::Write(*value, "\n").ok()) std::abort();  // decoded numbers are always finite
  return 0;
}
