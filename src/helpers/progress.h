// Download progress on a terminal: while a download runs, one line on standard
// error, redrawn as bytes arrive (bytes so far, rate, and the percentage when
// the size is known) and erased when the download ends. When the stream is not
// a terminal nothing is ever written, so scripts see exactly the output they
// would see without it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/client.h"

namespace helpers {

// A byte count for people: "512 B", "1.5 KiB", "12.0 MiB", "3.2 GiB" (binary units).
std::string FormatByteCount(std::uint64_t bytes);

// One progress line after `seconds` of a download: "Downloading 1.5 MiB of 4.0 MiB
// (37%) at 512.0 KiB/s", or without "of ... (...%)" when the total is unknown or
// already exceeded.
std::string FormatProgressLine(std::uint64_t received, std::optional<std::uint64_t> total, double seconds);

// The progress line of one download, drawn on a terminal only.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws on `fd` when it is a terminal, at most once per `interval`.
  explicit ProgressLine(int fd = STDERR_FILENO, std::chrono::milliseconds interval = std::chrono::milliseconds(100));
  ~ProgressLine();  // erases the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Starts a download of `total` bytes (nullopt when unknown); the clock starts now.
  void Start(std::optional<std::uint64_t> total);
  // Counts `bytes` more and redraws once `interval` has passed since the last drawing.
  void Advance(std::uint64_t bytes);
  // Erases the line if one is shown and stops drawing until the next Start.
  void Finish();

  // Whether this line draws at all (its stream is a terminal).
  bool Shown() const { return terminal_; }

 private:
  void Draw(Clock::time_point now);
  void Put(std::string_view text) const;

  int fd_;
  bool terminal_;
  std::chrono::milliseconds interval_;
  bool running_ = false;
  std::optional<std::uint64_t> total_;
  std::uint64_t received_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  std::size_t columns_ = 0;  // terminal width, 0 when unknown
  std::size_t drawn_ = 0;    // width of the line on screen, 0 when none
};

// The length of the decoded content that an answer's head announces: its
// Content-Length when the content is not encoded, nullopt otherwise.
std::optional<std::uint64_t> DecodedLength(const net::Response& head);

// Passes an answer on to `inner` and shows the progress of what it takes.
class ProgressSink : public net::ResponseSink {
 public:
  // Shows progress on `fd` when it is a terminal.
  explicit ProgressSink(net::ResponseSink& inner, int fd = STDERR_FILENO,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(100))
      : inner_(inner), line_(fd, interval) {}

  // Forwards the head; a download of known or unknown size starts when it is accepted.
  [[nodiscard]] base::Error Begin(const net::Response& head) override;
  // Forwards a piece and counts it once it is taken.
  [[nodiscard]] base::Error Write(std::string_view piece) override;
  // Lets `inner` finish first (the file is closed), then erases the line.
  void End() override;

 private:
  net::ResponseSink& inner_;
  ProgressLine line_;
};

}  // namespace helpers
