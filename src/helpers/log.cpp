#include "helpers/log.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace helpers {

namespace {

// Blocks SIGPIPE while alive; a SIGPIPE raised meanwhile by our own write is
// discarded before the old mask comes back.
class SigpipeBlock {
 public:
  SigpipeBlock() noexcept {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  ~SigpipeBlock() {
    if (!blocked_) return;
    if (!was_pending_) {
      sigset_t pending;
      sigemptyset(&pending);
      if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
  bool blocked_ = false;
};

}  // namespace

bool WriteWhole(int fd, std::string_view bytes) noexcept {
  const int saved_errno = errno;
  SigpipeBlock block;
  bool complete = true;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    complete = false;
    break;
  }
  errno = saved_errno;
  return complete;
}

std::string FatalLine(long long when, std::string_view message, bool lineForm) {
  const auto seconds = static_cast<std::time_t>(when);
  std::tm local{};
  tzset();
  char header[64] = "";
  if (localtime_r(&seconds, &local) != nullptr) {
    std::snprintf(header, sizeof header, "%04d/%02d/%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  }
  std::string line = header;
  line += message;
  if (lineForm || line.empty() || line.back() != '\n') line += '\n';
  return line;
}

namespace {

[[noreturn]] void Die(std::string_view message, bool lineForm) {
  const std::string line = FatalLine(static_cast<long long>(std::time(nullptr)), message, lineForm);
  WriteWhole(STDERR_FILENO, line);
  _exit(1);
}

}  // namespace

void Fatal(std::string_view message) { Die(message, false); }

void Fatalln(std::string_view message) { Die(message, true); }

}  // namespace helpers
