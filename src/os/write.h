// Writing a whole text to a file descriptor.
#pragma once

#include <string_view>

namespace os {

// Writes all of `bytes` to `fd`, continuing after a partial write, an
// interruption (EINTR) or a full non-blocking descriptor (EAGAIN, waited for).
// A closed pipe never raises SIGPIPE: the write just fails with EPIPE.
// Returns 0 when all was written, else the errno of the write that failed;
// the caller's errno is left as it was.
int WriteAll(int fd, std::string_view bytes) noexcept;

// WriteAll for a descriptor that cannot raise SIGPIPE (a regular file): the
// same loop without the signal guard, which costs four system calls a write.
int WriteAllToFile(int fd, std::string_view bytes) noexcept;

}  // namespace os
