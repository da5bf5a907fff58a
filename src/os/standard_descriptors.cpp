#include "os/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/system_error.h"

namespace os {

base::Error OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so the lowest free number is this one.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened < 0) return "open /dev/null: " + SystemErrorText(errno);
    if (opened != fd) {
      ::close(opened);
      return std::string("open /dev/null: not given descriptor ") + std::to_string(fd);
    }
  }
  return std::nullopt;
}

}  // namespace os
