// The common ending of the commands that read a JSON answer.
#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"
#include "json/value.h"
#include "models/help.h"

namespace commands {

// Decodes an answer body into the payload of the envelope.
using Decoding = json::Value (*)(std::string_view body);

// Fetches the address, decodes the answer and prints the envelope of the
// node's command path and options; ends the process when the request fails.
void FetchAndPrint(const cli::Command& cmd, const models::Command& record, const std::string& url,
                   Decoding decode);

}  // namespace commands
