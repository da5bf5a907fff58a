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

bool IsSupportedFormat(std::string_view format) {
  return std::find(kFormats.begin(), kFormats.end(), format) != kFormats.end();
}

ReadResult ParseFormat(std::string_view format, std::string_view text) {
  if (format == "yaml" || format == "yml") return ReadYaml(text);
  if (format == "json") return ReadJson(text);
  if (format == "toml") return ReadToml(text);
  if (format == "hcl" || format == "tfvars") return ReadHcl(text);
  if (format == "properties" || format == "props" || format == "prop") return ReadProperties(text);
  if (format == "dotenv" || format == "env") return ReadDotenv(text);
  if (format == "ini") return ReadIni(text);
  return ReadResult::Fail("unsupported config type \"" + std::string(format) + "\"");
}

}  // namespace config
