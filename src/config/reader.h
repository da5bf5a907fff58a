// What every configuration file reader returns.
//
// Contract: a reader turns the whole text of one file into a map of values
// (keys in lower case at every level) or fails with a message; a failed read
// keeps nothing of the file. Readers never print, never throw for any input,
// and reject nesting deeper than kMaxDepth.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"
#include "config/value.h"

namespace config {

// The values of a whole file, or why it cannot be read.
using ReadResult = base::Result<Value::Map>;

// A failed read with `message`, or "invalid file" when it is empty.
inline base::Unexpected<std::string> ReadFailure(std::string message) {
  if (message.empty()) message = "invalid file";
  return base::Fail(std::move(message));
}

}  // namespace config
