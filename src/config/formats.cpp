/*
 * Maps a format name to the function that reads it, through one table that both the support check
 * and the parser search from the front.
 */
#include "config/formats.h"

#include <algorithm>
#include <string>

#include "config/dotenv_reader.h"
#include "config/hcl_reader.h"
#include "config/ini_reader.h"
#include "config/json_reader.h"
#include "config/properties_reader.h"
#include "config/toml_reader.h"
#include "config/yaml_reader.h"

namespace config {

// The size 12 is part of the type declared in the header, so adding a row means changing both.
// With fewer rows than 12 the rest would have empty names and null readers, and an empty format
// name would then match one.
const std::array<Format, 12> kFormats = {{
    {"json", ReadJson},
    {"toml", ReadToml},
    {"yaml", ReadYaml},
    {"yml", ReadYaml},
    {"properties", ReadProperties},
    {"props", ReadProperties},
    {"prop", ReadProperties},
    {"hcl", ReadHcl},
    {"tfvars", ReadHcl},
    {"dotenv", ReadDotenv},
    {"env", ReadDotenv},
    {"ini", ReadIni},
}};

namespace {

const Format* FindFormat(std::string_view name) {
  const auto* found =
      std::find_if(kFormats.begin(), kFormats.end(), [name](const Format& f) { return f.name == name; });
  return found == kFormats.end() ? nullptr : found;
}

}  // namespace

bool IsSupportedFormat(std::string_view format) { return FindFormat(format) != nullptr; }

ReadResult ParseFormat(std::string_view format, std::string_view text) {
  if (const Format* found = FindFormat(format)) return found->read(text);
  return ReadFailure("unsupported config type \"" + std::string(format) + "\"");
}

}  // namespace config
