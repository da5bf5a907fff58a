/*
 * Builds each command's flag table as a span over a constexpr array; the arrays have static
 * storage, so the spans never dangle.
 */
#include "models/flag.h"

#include <array>

namespace models {
namespace {

// Shared by three tables, which keeps the flag identical in each.
constexpr Flag kRemotePath{"remote-path", "p", "", "<remote-file-path>"};

constexpr std::array kCreateDownload{
    Flag{"local-path", "l", "", "<local-file-path>"},
    kRemotePath,
};
constexpr std::array kReadDetails{kRemotePath};
constexpr std::array kReadFiles{kRemotePath};
constexpr std::array kReadModels{Flag{"remote-type", "t", "", "<remote-model-type>"}};
constexpr std::array kRunFilter{Flag{"aql-filter", "f", "", "<aql-query-filter>"}};

}  // namespace

const FlagTable CreateDownloadFlags{kCreateDownload};
const FlagTable ReadDetailsFlags{kReadDetails};
const FlagTable ReadFilesFlags{kReadFiles};
const FlagTable ReadModelsFlags{kReadModels};
const FlagTable RunFilterFlags{kRunFilter};
// An empty span: looping over it does nothing.
const FlagTable VersionApiFlags{};

}  // namespace models
