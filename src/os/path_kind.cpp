#include "os/path_kind.h"

#include <sys/stat.h>

namespace os {

PathKind KindOfPath(const char* path) noexcept {
  struct stat info {};
  if (::stat(path, &info) != 0) return PathKind::kNone;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  return S_ISREG(info.st_mode) ? PathKind::kRegularFile : PathKind::kOther;
}

bool SameRegularFile(const char* a, const char* b) noexcept {
  struct stat first {};
  struct stat second {};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && S_ISREG(first.st_mode) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace os
