// The fatal log line, "YYYY/MM/DD hh:mm:ss message" in local time on
// standard error in one write, then exit status 1 at once; and the whole
// write that it and the result printing share.
#pragma once

#include <string>
#include <string_view>

namespace helpers {

// Plain form: adds a line feed unless the message already ends with one.
[[noreturn]] void Fatal(std::string_view message);

// Line form: always adds a line feed after the message.
[[noreturn]] void Fatalln(std::string_view message);

// Writes `bytes` to `fd` in one write call, continuing after a partial write,
// an interruption or a full non-blocking pipe, and giving up silently on any
// other failure. A broken pipe never raises SIGPIPE. Returns whether all was
// written.
bool WriteWhole(int fd, std::string_view bytes) noexcept;

// The line that the fatal log forms write at the local time `when`
// (seconds since the epoch); `lineForm` selects the line form.
std::string FatalLine(long long when, std::string_view message, bool lineForm);

}  // namespace helpers
