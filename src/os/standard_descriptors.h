// The three standard descriptors, made safe to rely on at start.
//
// Contract: a process started with descriptor 0, 1 or 2 closed would hand
// that number to the next file it opens, and whatever it then writes to
// standard output or error would land in that file. Before anything else is
// opened, each of them that is closed is opened on /dev/null (read and
// write), so what goes there goes nowhere, as the caller who closed it
// asked. Open descriptors are left as they are.
#pragma once

#include "base/result.h"

namespace os {

// Opens each closed standard descriptor on /dev/null; the error, when
// /dev/null cannot be opened: "open /dev/null: reason".
[[nodiscard]] base::Error OpenClosedStandardDescriptors();

}  // namespace os
