/*
 * Asks the system about the descriptor each time; a failed query reads as false or 0.
 */
#include "os/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace os {

bool IsTerminal(int fd) noexcept { return ::isatty(fd) == 1; }

std::size_t TerminalColumns(int fd) noexcept {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace os
