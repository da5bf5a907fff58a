// Reading a whole regular file, bounded and without blocking.
//
// Contract:
// - Only a regular file is read. The path is checked with stat (links
//   followed) before it is opened, so a FIFO, socket or device is never
//   opened; the open file is checked again with fstat. It is opened
//   read-only, non-blocking, close-on-exec and never as a controlling
//   terminal.
// - A file of more than `limit` bytes is refused, whether it is that large
//   when opened or grows while being read.
// - Interrupted reads are retried. The only exception thrown is
//   std::bad_alloc, from growing the content.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace os {

// Why a file was not read: the step that failed ("stat", "open" or "read")
// and the reason, in the system's words or "is a directory", "not a regular
// file", "file too large".
struct FileError {
  std::string_view step;
  std::string reason;
};

// The content of the regular file at `path`, relative to the directory open
// as `at` (AT_FDCWD: the working directory).
base::Result<std::string, FileError> ReadRegularFile(int at, const char* path, std::size_t limit);

}  // namespace os
