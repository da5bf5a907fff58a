// Where a trace goes: lines of facts for people finding out what a run did,
// written to a descriptor the caller owns (standard error) or appended to a
// file this sink opens.
//
// Contract:
// - Each line is one write: the caller's prefix, "+", the milliseconds since
//   the sink was made (three decimals), "ms ", the fact with its control
//   characters escaped (text/controls.h), a line feed. Appending writes of
//   whole lines keep lines from several processes apart.
// - Write errors are ignored: a trace never changes the run it describes.
// - A file is a file of one's own (OpenOwnFileForAppending, os/regular_file.h):
//   its last component is never followed, and an existing one is used only
//   when it is a regular file of one link, owned by the effective user and
//   not writable by group or others; a missing one is created with mode
//   0600, less the file-creation mask. A FIFO, socket or device is refused
//   without being opened, or without blocking should one appear in between.
//   It is opened close-on-exec and never as a controlling terminal.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace os {

class TraceSink {
 public:
  // Traces to `fd`, which stays open after the sink goes.
  TraceSink(int fd, std::string prefix);
  // Appends to the file at `path`; the error: "open PATH: reason".
  static base::Result<std::unique_ptr<TraceSink>> AppendToFile(const char* path, std::string prefix);
  ~TraceSink();
  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;

  // Writes one line holding `fact`.
  void Line(std::string_view fact) const;

 private:
  struct Owned {};

 public:
  // Traces to `fd`, which the sink closes; only AppendToFile can make one.
  TraceSink(Owned, int fd, std::string prefix);

 private:
  int fd_;
  bool owned_;
  std::string prefix_;
  std::chrono::steady_clock::time_point start_;
};

// The line a sink writes for `fact` `elapsed` after it was made.
std::string TraceLine(std::string_view prefix, std::chrono::nanoseconds elapsed, std::string_view fact);

}  // namespace os
