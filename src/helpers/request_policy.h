// What the environment asks of the service requests beyond their defaults,
// read once at start, as ZELK_TRACE is:
// - ZELK_CHECK_STATUS: "1" or "true" (letter case aside), a final answer
//   with status 400 or more fails the request; unset, empty, "0" or "false",
//   the status plays no part.
// - ZELK_READ_TIMEOUT: a whole number of seconds from 1 to 86400, a request
//   that receives no byte for that long once connected fails; unset, empty
//   or "0", there is no such limit.
// Any other value is reported once on standard error ("zelk: ignoring NAME=
// "value": why") and the default stands. The trace, when there is one, says
// what is on.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "os/environment.h"

namespace helpers {

struct RequestPolicy {
  bool checkStatus = false;
  std::optional<std::chrono::seconds> readTimeout;
};

// Reads both variables from `env` and reports the values it cannot use; later calls do nothing.
void StartRequestPolicy(const os::EnvLookup& env);

// The policy read at start (the defaults before).
const RequestPolicy& ActiveRequestPolicy();

// Whether a value of ZELK_CHECK_STATUS turns the check on; the error says why it is unusable.
base::Result<bool> ParseCheckStatus(std::string_view value);

// The limit a value of ZELK_READ_TIMEOUT sets (nothing for none); the error says why it is unusable.
base::Result<std::optional<std::chrono::seconds>> ParseReadTimeout(std::string_view value);

}  // namespace helpers
