// The program's own environment switches (ZELK_*): how an on/off value reads,
// and how a value that cannot be followed is reported.
#pragma once

#include <string_view>

namespace helpers {

enum class Switch { kOff, kOn, kOther };

// "", "0" and "false" are off, "1" and "true" on ("false" and "true" letter
// case aside); anything else is neither.
Switch ReadSwitch(std::string_view value);

// Writes one line on standard error, control characters escaped:
// `prefix` "ignoring NAME="value": " `why`.
void ReportIgnored(std::string_view prefix, std::string_view name, std::string_view value, std::string_view why);

}  // namespace helpers
