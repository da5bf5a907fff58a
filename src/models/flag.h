// Flag records and the flag tables of the leaf commands.
#pragma once

#include <span>
#include <string_view>

namespace models {

struct Flag {
  std::string_view Name;   // long name, also the configuration key
  std::string_view Short;  // one-letter shorthand
  std::string_view Value;  // default value
  std::string_view Usage;  // text shown in help
};

using FlagTable = std::span<const Flag>;

extern const FlagTable CreateDownloadFlags;
extern const FlagTable ReadDetailsFlags;
extern const FlagTable ReadFilesFlags;
extern const FlagTable ReadModelsFlags;
extern const FlagTable RunFilterFlags;
extern const FlagTable VersionApiFlags;

}  // namespace models
