#include "helpers/request_policy.h"

#include <charconv>
#include <string>

#include "helpers/trace.h"
#include "helpers/variables.h"

namespace helpers {

namespace {

constexpr std::string_view kCheckStatus = "ZELK_CHECK_STATUS";
constexpr std::string_view kReadTimeout = "ZELK_READ_TIMEOUT";
constexpr long long kMostSeconds = 86400;

RequestPolicy& State() {
  static RequestPolicy policy;
  return policy;
}

// The variable's value; nothing when it is unset.
std::optional<std::string_view> Variable(const os::EnvLookup& env, std::string_view name) {
  const char* value = env(name.data());
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

base::Result<bool> ParseCheckStatus(std::string_view value) {
  switch (ReadSwitch(value)) {
    case Switch::kOff: return false;
    case Switch::kOn: return true;
    case Switch::kOther: break;
  }
  return base::Fail(std::string("not 0, 1, false or true"));
}

base::Result<std::optional<std::chrono::seconds>> ParseReadTimeout(std::string_view value) {
  std::optional<std::chrono::seconds> none;
  if (value.empty()) return none;
  long long seconds = -1;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  bool digits = value.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits || error != std::errc() || end != value.data() + value.size() || seconds > kMostSeconds) {
    return base::Fail("not a whole number of seconds from 1 to " + std::to_string(kMostSeconds));
  }
  if (seconds == 0) return none;
  return std::optional<std::chrono::seconds>(seconds);
}

void StartRequestPolicy(const os::EnvLookup& env) {
  static bool started = false;
  if (started) return;
  started = true;
  RequestPolicy& policy = State();
  Trace* trace = ActiveTrace();
  if (std::optional<std::string_view> value = Variable(env, kCheckStatus)) {
    base::Result<bool> check = ParseCheckStatus(*value);
    if (!check.ok()) {
      ReportIgnored("zelk: ", kCheckStatus, *value, check.error());
    } else if (*check) {
      policy.checkStatus = true;
      if (trace != nullptr) trace->Fact("status check: on (ZELK_CHECK_STATUS): a final status of 400 or more fails");
    }
  }
  if (std::optional<std::string_view> value = Variable(env, kReadTimeout)) {
    base::Result<std::optional<std::chrono::seconds>> limit = ParseReadTimeout(*value);
    if (!limit.ok()) {
      ReportIgnored("zelk: ", kReadTimeout, *value, limit.error());
    } else if (*limit) {
      policy.readTimeout = *limit;
      if (trace != nullptr) {
        trace->Fact("read limit: " + std::to_string((*limit)->count()) + " s without a byte fails (ZELK_READ_TIMEOUT)");
      }
    }
  }
}

const RequestPolicy& ActiveRequestPolicy() { return State(); }

}  // namespace helpers
