/*
 * Runs WriteAll against real pipes and a bad descriptor, with a forked child as the slow reader of
 * a full pipe.
 */
#include "os/write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace os {
namespace {

TEST(WriteAll, BrokenPipeNeitherKillsNorLingers) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no read end left, a write raises SIGPIPE, whose default action would kill the test
  // process.
  close(fds[0]);
  errno = 0;
  EXPECT_EQ(WriteAll(fds[1], "lost"), EPIPE);
  EXPECT_EQ(errno, 0);
  close(fds[1]);
  // No SIGPIPE is left pending for the process.
  sigset_t pending;
  sigemptyset(&pending);
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(WriteAll, ReportsTheFailureOfABadDescriptor) { EXPECT_EQ(WriteAll(-1, "x"), EBADF); }

TEST(WriteAll, WritesEverythingThroughAFullNonBlockingPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  // One MiB is far more than a pipe holds by default on Linux, so the writer meets a full pipe.
  const std::string data(1 << 20, 'z');
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    // While the child kept its own copy of the write end, its read would not see the end of the
    // data.
    close(fds[1]);
    std::size_t total = 0;
    char buffer[4096];
    for (;;) {
      usleep(100);
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    _exit(total == (1u << 20) ? 0 : 1);
  }
  close(fds[0]);
  EXPECT_EQ(WriteAll(fds[1], data), 0);
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace os
