#include "os/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "os/system_error.h"

namespace os {

namespace {

base::Unexpected<FileError> SystemError(std::string_view step) {
  const int number = errno;
  return base::Fail(FileError{step, SystemErrorText(number), number});
}

std::optional<FileError> KindError(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return FileError{"read", "is a directory"};
  if (!S_ISREG(info.st_mode)) return FileError{"read", "not a regular file"};
  return std::nullopt;
}

// Why `info`, of a path not followed, is no file of one's own to append to.
std::optional<FileError> OwnFileError(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return FileError{"open", "is a symbolic link", ELOOP};
  if (S_ISDIR(info.st_mode)) return FileError{"open", "is a directory", EISDIR};
  if (!S_ISREG(info.st_mode)) return FileError{"open", "not a regular file"};
  if (info.st_uid != ::geteuid()) return FileError{"open", "owned by another user"};
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return FileError{"open", "writable by group or others"};
  if (info.st_nlink > 1) return FileError{"open", "has more than one link"};
  return std::nullopt;
}

// Clears O_NONBLOCK, so that writes block again.
void Blocking(const Descriptor& fd) {
  if (int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

base::Result<std::string, FileError> ReadRegularFile(int at, const char* path, std::size_t limit) {
  struct stat info {};
  if (::fstatat(at, path, &info, 0) != 0) return SystemError("stat");
  if (auto error = KindError(info)) return base::Fail(std::move(*error));
  const Descriptor fd(::openat(at, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return SystemError("open");
  if (::fstat(fd.get(), &info) != 0) return SystemError("stat");
  if (auto error = KindError(info)) return base::Fail(std::move(*error));
  const auto too_large = [] { return base::Fail(FileError{"read", "file too large"}); };
  if (static_cast<unsigned long long>(info.st_size) > limit) return too_large();
  std::string out;
  out.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("read");
    }
    if (static_cast<std::size_t>(n) > limit - out.size()) return too_large();
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

base::Result<Descriptor, FileError> OpenRegularFileForWriting(const char* path, WriteMode mode, mode_t permissions) {
  struct stat info {};
  if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return base::Fail(FileError{"open", "is a directory", EISDIR});
    return base::Fail(FileError{"open", "not a regular file"});
  }
  const int how = mode == WriteMode::kTruncate ? O_RDWR | O_TRUNC : O_WRONLY | O_APPEND;
  Descriptor fd(::open(path, how | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, permissions));
  if (fd.get() < 0) return SystemError("open");
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return base::Fail(FileError{"open", "not a regular file"});
  Blocking(fd);
  return fd;
}

base::Result<Descriptor, FileError> OpenOwnFileForAppending(const char* path, mode_t permissions) {
  struct stat info {};
  if (::lstat(path, &info) == 0) {
    if (auto error = OwnFileError(info)) return base::Fail(std::move(*error));
  }
  Descriptor fd(
      ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, permissions));
  if (fd.get() < 0) {
    // A link put in place after the check above.
    if (errno == ELOOP && ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode))
      return base::Fail(FileError{"open", "is a symbolic link", ELOOP});
    return SystemError("open");
  }
  if (::fstat(fd.get(), &info) != 0) return SystemError("stat");
  if (auto error = OwnFileError(info)) return base::Fail(std::move(*error));
  Blocking(fd);
  return fd;
}

}  // namespace os
