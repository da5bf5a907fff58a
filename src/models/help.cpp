/*
 * Defines the command records as constant data: group commands, which carry no example and no
 * required options, and the leaf commands under them. The option lists are spans over arrays with
 * static storage, so they stay valid for the whole run.
 */
#include "models/help.h"

#include <array>

namespace models {
namespace {

// These keys are spelled like the long flag names in the flag tables; renaming one means renaming
// the other.
constexpr std::array<std::string_view, 2> kLocalAndRemotePath{"local-path", "remote-path"};
constexpr std::array<std::string_view, 1> kRemotePath{"remote-path"};
constexpr std::array<std::string_view, 1> kRemoteType{"remote-type"};
constexpr std::array<std::string_view, 1> kAqlFilter{"aql-filter"};

}  // namespace

// The words in parentheses are typed by hand, so a new subcommand must be added here too.
const Command CreateCmd{"create", "Create local machine resources (download)", "", {}};
const Command CreateDownloadCmd{
    "download", "Create download on local machine",
    "\n  zelk create download -p /242855/1 -l .\n  zelk create download -p /242855/1/0 -l .\n\t\t",
    kLocalAndRemotePath};
const Command ReadCmd{"read", "Query information from Ulvenor (details, files, models)", "", {}};
const Command ReadDetailsCmd{"details", "Read details from Ulvenor", "\n  zelk read details -p /242855/1\n\t\t",
                             kRemotePath};
const Command ReadFilesCmd{"files", "Read files from Ulvenor",
                           "\n  zelk read files -p /242855/1\n  zelk read files -p /242855/1/0\n\t\t", kRemotePath};
// The adjacent literals join into one string.
const Command ReadModelsCmd{"models", "Read models from Ulvenor",
                            "\n  zelk read models -t categories\n  zelk read models -t compotypes\n"
                            "  zelk read models -t presets\n\t\t",
                            kRemoteType};
const Command RunCmd{"run", "Activate runner on Ulvenor (filter)", "", {}};
// The single quotes in the example make a shell pass the filter's double quotes through unchanged.
const Command RunFilterCmd{"filter", "Run filter on Ulvenor", "\n  zelk run filter -f '(name:\"1337\")'\n\t",
                           kAqlFilter};
const Command VersionCmd{"version", "Print version information (api, cli)", "", {}};
const Command VersionApiCmd{"api", "Version of Ulvenor API", "\n  zelk version api\n\t\t", {}};
const Command VersionCliCmd{"cli", "Version of cli on local machine", "\n  zelk version cli\n\t\t", {}};

}  // namespace models
