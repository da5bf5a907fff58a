#include "helpers/progress.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace helpers {
namespace {

using std::chrono::milliseconds;

TEST(FormatByteCount, UsesBinaryUnitsWithOneDecimal) {
  struct Case {
    std::uint64_t bytes;
    const char* expected;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1024 * 1024 - 1, "1.0 MiB"},  // never "1024.0 KiB"
      {1048524, "1023.9 KiB"},       // the last count shown in KiB
      {1048525, "1.0 MiB"},
      {5ull << 30, "5.0 GiB"},
      {std::numeric_limits<std::uint64_t>::max(), "16.0 EiB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByteCount(c.bytes), c.expected) << c.bytes;
}

TEST(FormatProgressLine, ShowsBytesRateAndPercentageWhenTheTotalIsKnown) {
  struct Case {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    double seconds;
    const char* expected;
  } cases[] = {
      {1536, 4096, 1.0, "Downloading 1.5 KiB of 4.0 KiB (37%) at 1.5 KiB/s"},
      {4096, 4096, 2.0, "Downloading 4.0 KiB of 4.0 KiB (100%) at 2.0 KiB/s"},
      {1536, std::nullopt, 2.0, "Downloading 1.5 KiB at 768 B/s"},
      // A total that the content outgrows is no longer believed.
      {5000, 4000, 1.0, "Downloading 4.9 KiB at 4.9 KiB/s"},
      {0, 0, 0.5, "Downloading 0 B of 0 B (100%) at 0 B/s"},
      {100, 1000, 0.0, "Downloading 100 B of 1000 B (10%) at 0 B/s"},
      {999, 1000, 1.0, "Downloading 999 B of 1000 B (99%) at 999 B/s"},
      {1001, 1000, 1.0, "Downloading 1001 B at 1001 B/s"},
      {1023, std::nullopt, 1.0, "Downloading 1023 B at 1023 B/s"},
      {1024, std::nullopt, 1.0, "Downloading 1.0 KiB at 1.0 KiB/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatProgressLine(c.received, c.total, c.seconds), c.expected) << c.received;
  }
}

net::Response Head(std::vector<net::Field> fields) {
  net::Response head;
  head.status = 200;
  head.fields = std::move(fields);
  return head;
}

TEST(DecodedLength, IsTheContentLengthOfUnencodedContentOnly) {
  struct Case {
    std::vector<net::Field> fields;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {{{"Content-Length", "1234"}}, 1234},
      {{{"content-length", "0"}}, 0},
      {{{"Content-Length", "1234"}, {"Content-Encoding", "identity"}}, 1234},
      // The sink sees decoded content, whose length the head does not tell.
      {{{"Content-Length", "1234"}, {"Content-Encoding", "gzip"}}, std::nullopt},
      {{}, std::nullopt},
      {{{"Content-Length", ""}}, std::nullopt},
      {{{"Content-Length", "12x"}}, std::nullopt},
      {{{"Content-Length", "-1"}}, std::nullopt},
      {{{"Content-Length", "99999999999999999999999"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodedLength(Head(c.fields)), c.expected) << (c.fields.empty() ? "" : c.fields[0].value);
  }
}

// Records what reaches it; optionally refuses the head or a piece.
class RecordingSink : public net::ResponseSink {
 public:
  base::Error Begin(const net::Response&) override {
    events.push_back("begin");
    return refuseBegin ? base::Error("open x: denied") : std::nullopt;
  }
  base::Error Write(std::string_view piece) override {
    events.push_back("write " + std::string(piece));
    return refuseWrite ? base::Error("write x: full") : std::nullopt;
  }
  void End() override {
    events.push_back("end");
    if (onEnd) onEnd();
  }

  std::vector<std::string> events;
  bool refuseBegin = false;
  bool refuseWrite = false;
  std::function<void()> onEnd;
};

// Everything that can be read from `fd` right now, without waiting.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// A pseudo-terminal: the sink draws on `terminal`, the test reads it from `screen`.
class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(screen, 0);
    ASSERT_EQ(::grantpt(screen), 0);
    ASSERT_EQ(::unlockpt(screen), 0);
    terminal = ::open(::ptsname(screen), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
  }
  void TearDown() override {
    if (terminal >= 0) ::close(terminal);
    if (screen >= 0) ::close(screen);
  }

  int screen = -1;
  int terminal = -1;
};

TEST_F(PseudoTerminal, DrawsOneLineAndErasesItAfterTheInnerSinkEnds) {
  RecordingSink inner;
  std::string beforeErase;
  inner.onEnd = [&] { beforeErase = Drain(screen); };
  {
    ProgressSink sink(inner, terminal, milliseconds(0));
    ASSERT_FALSE(sink.Begin(Head({{"Content-Length", "2048"}})));
    ASSERT_FALSE(sink.Write(std::string(1024, 'a')));
    ASSERT_FALSE(sink.Write(std::string(1024, 'b')));
    sink.End();
  }
  EXPECT_EQ(inner.events, (std::vector<std::string>{"begin", "write " + std::string(1024, 'a'),
                                                    "write " + std::string(1024, 'b'), "end"}));
  // Two drawings, each starting at the line's beginning; no line feed anywhere.
  EXPECT_EQ(beforeErase.rfind("\rDownloading 1.0 KiB of 2.0 KiB (50%) at ", 0), 0u) << beforeErase;
  EXPECT_NE(beforeErase.find("\rDownloading 2.0 KiB of 2.0 KiB (100%) at "), std::string::npos);
  EXPECT_EQ(beforeErase.find('\n'), std::string::npos);
  // Then blanks over the widest drawing, and back to the start of the line.
  std::string erase = Drain(screen);
  std::size_t second = beforeErase.find('\r', 1);
  std::size_t widest = std::max(second - 1, beforeErase.size() - second - 1);
  EXPECT_EQ(erase, "\r" + std::string(widest, ' ') + "\r");
}

// The row of a terminal as the progress line leaves it: a carriage return
// goes back to its start, every other byte overwrites the column it is at.
class Row {
 public:
  void Apply(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\r') {
        column_ = 0;
        continue;
      }
      if (column_ == cells_.size()) cells_.push_back(' ');
      cells_[column_++] = c;
    }
  }
  // What can be read on the row: its cells without the blanks at the end.
  std::string Shown() const { return cells_.substr(0, cells_.find_last_not_of(' ') + 1); }
  std::size_t width() const { return cells_.size(); }
  std::size_t column() const { return column_; }

 private:
  std::string cells_;
  std::size_t column_ = 0;
};

// A line redrawn shorter than before covers every character of the longer
// one, whatever the terminal's width (unknown, narrower than the line, wide).
TEST_F(PseudoTerminal, ALineRedrawnShorterCoversTheOldOne) {
  for (unsigned short columns : {0, 40, 200}) {
    SCOPED_TRACE(columns);
    winsize size{};
    size.ws_col = columns;
    ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
    Row row;
    std::vector<std::string> lines;
    {
      ProgressLine line(terminal, milliseconds(0));
      line.Start(10);
      // 5 bytes of 10, then 15: past the total, the line loses " of 10 B (50%)".
      for (std::uint64_t bytes : {5, 10}) {
        line.Advance(bytes);
        const std::string drawn = Drain(screen);
        ASSERT_EQ(drawn.rfind('\r'), 0u) << drawn;
        const std::string text = drawn.substr(1, drawn.find_last_not_of(' '));
        ASSERT_EQ(text.rfind("Downloading ", 0), 0u) << text;
        row.Apply(drawn);
        EXPECT_EQ(row.Shown(), text);
        if (columns > 0) {
          EXPECT_LT(row.width(), columns);  // never into the last column
        }
        lines.push_back(text);
      }
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[1].size(), lines[0].size());
    // Erased at the end, with the cursor back at the start of the row.
    row.Apply(Drain(screen));
    EXPECT_EQ(row.Shown(), "");
    EXPECT_EQ(row.column(), 0u);
  }
}

TEST_F(PseudoTerminal, DrawsAtMostOncePerInterval) {
  RecordingSink inner;
  ProgressSink sink(inner, terminal, milliseconds(60000));
  ASSERT_FALSE(sink.Begin(Head({})));
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(sink.Write("x"));
  EXPECT_EQ(Drain(screen), "");
  sink.End();
  EXPECT_EQ(Drain(screen), "");  // nothing shown, nothing to erase
}

TEST_F(PseudoTerminal, ShowsNothingForARefusedHeadAndStopsAtAFailedWrite) {
  RecordingSink refusing;
  refusing.refuseBegin = true;
  {
    ProgressSink sink(refusing, terminal, milliseconds(0));
    EXPECT_EQ(sink.Begin(Head({{"Content-Length", "10"}})), "open x: denied");
    sink.End();
  }
  EXPECT_EQ(Drain(screen), "");

  RecordingSink full;
  std::string drawn;
  {
    ProgressSink sink(full, terminal, milliseconds(0));
    ASSERT_FALSE(sink.Begin(Head({{"Content-Length", "10"}})));
    ASSERT_FALSE(sink.Write("abc"));
    drawn = Drain(screen);
    full.refuseWrite = true;
    EXPECT_EQ(sink.Write("def"), "write x: full");
    EXPECT_EQ(Drain(screen), "");  // the refused piece is not counted
    // No End: the line is still erased when the sink goes away.
  }
  EXPECT_EQ(drawn.rfind("\rDownloading 3 B of 10 B (30%) at ", 0), 0u) << drawn;
  EXPECT_EQ(Drain(screen), "\r" + std::string(drawn.size() - 1, ' ') + "\r");
}

TEST(ProgressSink, WritesNothingWhenTheStreamIsNotATerminal) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK), 0);
  RecordingSink inner;
  {
    ProgressSink sink(inner, pipeEnds[1], milliseconds(0));
    ASSERT_FALSE(sink.Begin(Head({{"Content-Length", "3"}})));
    ASSERT_FALSE(sink.Write("abc"));
    sink.End();
  }
  EXPECT_EQ(inner.events, (std::vector<std::string>{"begin", "write abc", "end"}));
  EXPECT_EQ(Drain(pipeEnds[0]), "");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace helpers
