#include "commands/result.h"

#include <new>
#include <string>
#include <utility>

#include "commands/root.h"
#include "helpers/http.h"
#include "helpers/json.h"
#include "helpers/log.h"
#include "helpers/settings.h"

namespace commands {

void PrintResult(const cli::Command& cmd, const models::Command& record, json::Value body) {
  helpers::MarshalAndPrint(helpers::GenerateCommandResultData({cmd.parent()->use, cmd.use}, record.RequiredFlags,
                                                              std::move(body), "done"),
                           silent);
}

void FetchAndPrint(const cli::Command& cmd, const models::Command& record, const std::string& url, Decoding decode) {
  json::Value body;
  {
    base::Result<mem::GrowingBlock> answer = helpers::MakeGetRequest(url);
    if (!answer.ok()) helpers::Fatalln(answer.error());
    try {
      body = decode(std::move(*answer));
    } catch (const std::bad_alloc&) {
      // Not a decoding mismatch, which leaves an empty payload: the answer
      // could not be taken in.
      helpers::Fatalln(std::string(helpers::kResponseReadFailed) + std::string(helpers::kOutOfMemory));
    }
  }  // the answer's bytes are released before the envelope is written
  PrintResult(cmd, record, std::move(body));
}

}  // namespace commands
