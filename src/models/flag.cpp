/*
 * Builds the flag tables of the leaf commands and the completion list as constants, exposed as
 * spans. The spans own nothing: they view arrays with static storage, so they stay valid for the
 * whole run.
 */
#include "models/flag.h"

#include <array>

namespace models {
namespace {

constexpr Flag kRemotePath{"remote-path", "p", "", "<remote-file-path>"};

constexpr std::array kCreateDownload{
    Flag{"local-path", "l", "", "<local-file-path>"},
    kRemotePath,
};
constexpr std::array kReadDetails{kRemotePath};
constexpr std::array kReadFiles{kRemotePath};
constexpr std::array kReadModels{Flag{"remote-type", "t", "", "<remote-model-type>"}};
constexpr std::array kRunFilter{Flag{"aql-filter", "f", "", "<aql-query-filter>"}};

// The catalogues of read models.
constexpr std::string_view kRemoteTypes[] = {"categories", "compotypes", "presets"};
// Tied to the flags above only by long name: rename a flag there alone and its value falls back to
// completing file names.
constexpr FlagValues kFlagValues[] = {
    {"local-path", ValueKind::Directories, {}},
    {"remote-path", ValueKind::Nothing, {}},
    {"remote-type", ValueKind::Words, kRemoteTypes},
    {"aql-filter", ValueKind::Nothing, {}},
};

}  // namespace

const FlagTable CreateDownloadFlags{kCreateDownload};
const FlagTable ReadDetailsFlags{kReadDetails};
const FlagTable ReadFilesFlags{kReadFiles};
const FlagTable ReadModelsFlags{kReadModels};
const FlagTable RunFilterFlags{kRunFilter};
// An empty span: size zero, with no array behind it.
const FlagTable VersionApiFlags{};
const std::span<const FlagValues> FlagValueCompletions{kFlagValues};

}  // namespace models
