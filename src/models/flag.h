// Flag records, the flag tables of the leaf commands, and what shell
// completion offers for each flag's value.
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

// What completion offers for a flag's value.
enum class ValueKind { Files, Directories, Nothing, Words };

struct FlagValues {
  std::string_view Name;  // long flag name
  ValueKind Kind;
  std::span<const std::string_view> Words;  // the candidates, for Words
};

// The completion of each flag's value, by long name; a flag not listed (the
// persistent config flag among them) completes file names.
extern const std::span<const FlagValues> FlagValueCompletions;

}  // namespace models
