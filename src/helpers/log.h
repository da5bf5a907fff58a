// The fatal log line, "YYYY/MM/DD hh:mm:ss message" in local time on
// standard error in one write, then exit status 1 at once. Control
// characters in the message are escaped (text/controls.h): messages carry
// names, paths and addresses from outside, which must not drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace helpers {

// Plain form: adds a line feed unless the message already ends with one.
[[noreturn]] void Fatal(std::string_view message);

// Line form: always adds a line feed after the message.
[[noreturn]] void Fatalln(std::string_view message);

// The line that the fatal log forms write at the local time `when`
// (seconds since the epoch); `lineForm` selects the line form.
std::string FatalLine(long long when, std::string_view message, bool lineForm);

}  // namespace helpers
