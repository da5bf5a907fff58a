// Terminals: whether a descriptor is one, and how wide it is.
#pragma once

#include <cstddef>

namespace os {

// Whether `fd` is open on a terminal.
bool IsTerminal(int fd) noexcept;

// The width in columns of the terminal open as `fd`; 0 when it is not a
// terminal or does not say.
std::size_t TerminalColumns(int fd) noexcept;

}  // namespace os
