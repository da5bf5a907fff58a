// What a path names, as stat sees it (links followed).
#pragma once

namespace os {

enum class PathKind {
  kNone,  // nothing there, or nothing stat may look at
  kDirectory,
  kRegularFile,
  kOther,  // a FIFO, socket or device
};

// What `path` names.
PathKind KindOfPath(const char* path) noexcept;

// Whether `a` and `b` name one and the same regular file.
bool SameRegularFile(const char* a, const char* b) noexcept;

}  // namespace os
