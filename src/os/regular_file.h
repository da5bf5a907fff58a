// Regular files only, never blocking: reading a whole one, bounded, and
// opening one to write.
//
// Contract:
// - Only a regular file is read or written. The path is checked with stat
//   (links followed) before it is opened, so a FIFO, socket or device is
//   never opened; one that appears in between is opened non-blocking and
//   refused when fstat sees it. Files are opened close-on-exec and never as
//   a controlling terminal.
// - Reading: read-only; a file of more than `limit` bytes is refused, whether
//   it is that large when opened or grows while being read. Interrupted reads
//   are retried. The only exception thrown is std::bad_alloc, from growing
//   the content.
// - Writing: the descriptor given back blocks again, ready for WriteAllToFile
//   (os/write.h).
// - A file of one's own (a log in a shared directory, which anyone may have
//   planted something in): the last component of the path is never
//   followed, and an existing file is used only when it is a regular file of
//   one link, owned by the effective user and not writable by group or
//   others. It is checked before it is opened and again once open, so a
//   file swapped in between is refused too.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "os/descriptor.h"

namespace os {

// Why a file was not read or opened: the step that failed ("stat", "open" or
// "read") and the reason, in the system's words (SystemErrorText, as given)
// or "is a directory", "not a regular file", "file too large".
struct FileError {
  std::string_view step;
  std::string reason;
  int number = 0;  // the errno behind the reason, or 0 for a reason of our own
};

// The content of the regular file at `path`, relative to the directory open
// as `at` (AT_FDCWD: the working directory).
base::Result<std::string, FileError> ReadRegularFile(int at, const char* path, std::size_t limit);

// How a file is opened for writing.
enum class WriteMode {
  kTruncate,  // read and write, emptied first
  kAppend,    // write only, each write at the end
};

// Opens the regular file at `path` for writing, creating it with
// `permissions` (less the file-creation mask) when it is missing.
base::Result<Descriptor, FileError> OpenRegularFileForWriting(const char* path, WriteMode mode, mode_t permissions);

// Opens the file of one's own at `path` for appending, creating it with
// `permissions` (less the file-creation mask) when it is missing. Beyond the
// reasons above, it is refused as "is a symbolic link", "owned by another
// user", "writable by group or others" or "has more than one link".
base::Result<Descriptor, FileError> OpenOwnFileForAppending(const char* path, mode_t permissions);

}  // namespace os
