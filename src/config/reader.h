// What every configuration file reader returns.
//
// Contract: a reader turns the whole text of one file into a map of values
// (keys in lower case at every level) or fails with a message; a failed read
// keeps nothing of the file. Readers never print, never throw for any input,
// and reject nesting deeper than kMaxDepth.
#pragma once

#include <string>

#include "config/value.h"

namespace config {

struct ReadResult {
  Value::Map values;
  std::string error;  // empty on success

  bool ok() const { return error.empty(); }
  static ReadResult Fail(std::string message) {
    ReadResult result;
    result.error = std::move(message);
    if (result.error.empty()) result.error = "invalid file";
    return result;
  }
};

}  // namespace config
