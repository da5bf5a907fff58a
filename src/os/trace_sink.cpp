/*
 * Formats a trace line and hands it to WriteAll in one piece. Both ways to make a sink run the
 * public constructor, which starts the clock and leaves the descriptor unowned. AppendToFile goes
 * through the tagged constructor, which then sets `owned_` so that the destructor closes the file.
 */
#include "os/trace_sink.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "os/regular_file.h"
#include "os/write.h"
#include "text/controls.h"

namespace os {

TraceSink::TraceSink(int fd, std::string prefix)
    : fd_(fd), owned_(false), prefix_(std::move(prefix)), start_(std::chrono::steady_clock::now()) {}

TraceSink::TraceSink(Owned, int fd, std::string prefix) : TraceSink(fd, std::move(prefix)) { owned_ = true; }

TraceSink::~TraceSink() {
  if (owned_) ::close(fd_);
}

base::Result<std::unique_ptr<TraceSink>> TraceSink::AppendToFile(const char* path, std::string prefix) {
  base::Result<Descriptor, FileError> opened = OpenOwnFileForAppending(path, 0600);
  if (!opened.ok()) return base::Fail(std::string("open ") + path + ": " + opened.error().reason);
  return std::make_unique<TraceSink>(Owned{}, opened->release(), std::move(prefix));
}

void TraceSink::Line(std::string_view fact) const {
  (void)WriteAll(fd_, TraceLine(prefix_, std::chrono::steady_clock::now() - start_, fact));
}

std::string TraceLine(std::string_view prefix, std::chrono::nanoseconds elapsed, std::string_view fact) {
  const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  char time[48];
  // The remainder is padded to three digits: 5 microseconds give "+0.005ms ", and 12345678 give
  // "+12345.678ms ".
  std::snprintf(time, sizeof time, "+%lld.%03lldms ", micros / 1000, micros % 1000);
  std::string line(prefix);
  line += time;
  line += text::EscapeControls(fact);
  line += '\n';
  return line;
}

}  // namespace os
