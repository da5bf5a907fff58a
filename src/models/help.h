// Command records: each command's word, description, examples and the
// option keys it requires (also the options echoed in its result).
#pragma once

#include <span>
#include <string_view>

namespace models {

struct Command {
  std::string_view Use;
  std::string_view Short;
  std::string_view Example;
  std::span<const std::string_view> RequiredFlags;
};

extern const Command CreateCmd;
extern const Command CreateDownloadCmd;
extern const Command ReadCmd;
extern const Command ReadDetailsCmd;
extern const Command ReadFilesCmd;
extern const Command ReadModelsCmd;
extern const Command RunCmd;
extern const Command RunFilterCmd;
extern const Command VersionCmd;
extern const Command VersionApiCmd;
extern const Command VersionCliCmd;

}  // namespace models
