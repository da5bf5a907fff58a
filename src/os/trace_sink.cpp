#include "os/trace_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "text/controls.h"
#include "text/write.h"

namespace os {

TraceSink::TraceSink(int fd, std::string prefix)
    : fd_(fd), owned_(false), prefix_(std::move(prefix)), start_(std::chrono::steady_clock::now()) {}

TraceSink::TraceSink(Owned, int fd, std::string prefix) : TraceSink(fd, std::move(prefix)) { owned_ = true; }

TraceSink::~TraceSink() {
  if (owned_) ::close(fd_);
}

base::Result<std::unique_ptr<TraceSink>> TraceSink::AppendToFile(const char* path, std::string prefix) {
  auto fail = [&](const char* reason) { return base::Fail(std::string("open ") + path + ": " + reason); };
  struct stat info {};
  if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    return fail(S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file");
  }
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<TraceSink>(Owned{}, fd, std::move(prefix));
}

void TraceSink::Line(std::string_view fact) const {
  (void)text::WriteAll(fd_, TraceLine(prefix_, std::chrono::steady_clock::now() - start_, fact));
}

std::string TraceLine(std::string_view prefix, std::chrono::nanoseconds elapsed, std::string_view fact) {
  const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  char time[48];
  std::snprintf(time, sizeof time, "+%lld.%03lldms ", micros / 1000, micros % 1000);
  std::string line(prefix);
  line += time;
  line += text::EscapeControls(fact);
  line += '\n';
  return line;
}

}  // namespace os
