// The common ending of the leaf commands: the result envelope on standard output.
#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"
#include "json/value.h"
#include "mem/pages.h"
#include "models/help.h"

namespace commands {

// Fatal message of create download and read files for a remote path without a leading "/".
inline constexpr std::string_view kInvalidRemotePath =
    "invalid remote-path (/{itemId}/{categoryId} or /{itemId}/{categoryId}/{fileId}>)";

// Prints the envelope of the node's command path, the record's options and
// `body` with the status "done", unless --silent is set.
void PrintResult(const cli::Command& cmd, const models::Command& record, json::Value body);

// Decodes an answer body into the payload of the envelope, using it up.
using Decoding = json::Value (*)(mem::GrowingBlock body);

// Fetches the address, decodes the answer and prints its envelope; ends the
// process when the request fails.
void FetchAndPrint(const cli::Command& cmd, const models::Command& record, const std::string& url, Decoding decode);

}  // namespace commands
