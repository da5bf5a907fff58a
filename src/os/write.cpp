/*
 * Writes a text in a loop that ends when no bytes are left or an error is not worth a retry.
 * WriteAll runs the loop under a guard that holds SIGPIPE back in the calling thread;
 * WriteAllToFile runs it bare.
 */
#include "os/write.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace os {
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
    // A SIGPIPE that was pending before the guard is not ours to discard, so the destructor must
    // know of it.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  ~SigpipeBlock() {
    // If blocking failed, old_ holds no saved mask to restore.
    if (!blocked_) return;
    if (!was_pending_) {
      sigset_t pending;
      sigemptyset(&pending);
      if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec zero{0, 0};
        // The signal must be taken before the old mask returns, or it would be delivered at that
        // moment. The zero timeout keeps this from waiting.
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

int WriteLoop(int fd, std::string_view bytes) noexcept {
  const int saved_errno = errno;
  int failure = 0;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      // Waits without a time limit. A descriptor in error also ends the poll, and the next write
      // then reports the cause.
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // A write of nothing for a non-empty text would only repeat itself.
    failure = written < 0 ? errno : EIO;
    break;
  }
  errno = saved_errno;
  return failure;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) noexcept {
  SigpipeBlock block;
  return WriteLoop(fd, bytes);
}

int WriteAllToFile(int fd, std::string_view bytes) noexcept { return WriteLoop(fd, bytes); }

}  // namespace os
