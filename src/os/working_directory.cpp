/*
 * Calls getcwd with a buffer that doubles from 4096 bytes on ERANGE; other errors, or 2 MiB
 * proving too small, give an empty string.
 */
#include "os/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace os {

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace os
