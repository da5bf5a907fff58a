// Ending the process once its output is written.
//
// Contract: the process ends at once with the given status; static objects
// are not destroyed and exit handlers do not run. That work only costs time
// at the end of a run, and everything the program writes goes out
// unbuffered, before the call. Builds with AddressSanitizer end the ordinary
// way (std::exit), so that their leak check still runs.
#pragma once

namespace os {

// Ends the process with `status`.
[[noreturn]] void Exit(int status);

}  // namespace os
