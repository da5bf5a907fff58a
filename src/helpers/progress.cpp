#include "helpers/progress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "os/terminal.h"
#include "os/write.h"

namespace helpers {

namespace {

// "1.5 KiB" for a count that is at least 1024.
std::string ScaledByteCount(double value) {
  constexpr std::array<const char*, 6> kUnits{"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  std::size_t unit = 0;
  value /= 1024;
  // Switch units before "1024.0" would be shown.
  while (value >= 1023.95 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
  return text.data();
}

// Whether the answer's content reaches the sink as it was sent (not decoded on the way).
bool Unencoded(const net::Response& head) {
  std::optional<std::string_view> encoding = head.Get("Content-Encoding");
  return !encoding || encoding->empty() || *encoding == "identity";
}

}  // namespace

std::string FormatByteCount(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  return ScaledByteCount(static_cast<double>(bytes));
}

std::string FormatProgressLine(std::uint64_t received, std::optional<std::uint64_t> total, double seconds) {
  std::string line = "Downloading " + FormatByteCount(received);
  if (total && received <= *total) {
    int percent = *total == 0 ? 100
                              : static_cast<int>(static_cast<double>(received) * 100.0 / static_cast<double>(*total));
    line += " of " + FormatByteCount(*total) + " (" + std::to_string(percent) + "%)";
  }
  double rate = seconds > 0 ? static_cast<double>(received) / seconds : 0.0;
  line += " at ";
  line += rate < 1024 ? std::to_string(static_cast<std::uint64_t>(rate)) + " B" : ScaledByteCount(rate);
  line += "/s";
  return line;
}

ProgressLine::ProgressLine(int fd, std::chrono::milliseconds interval)
    : fd_(fd), terminal_(os::IsTerminal(fd)), interval_(interval) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Start(std::optional<std::uint64_t> total) {
  if (!terminal_) return;
  Finish();
  running_ = true;
  total_ = total;
  received_ = 0;
  start_ = Clock::now();
  lastDraw_ = start_;
  columns_ = os::TerminalColumns(fd_);
}

void ProgressLine::Advance(std::uint64_t bytes) {
  if (!running_) return;
  received_ += bytes;
  Clock::time_point now = Clock::now();
  if (now - lastDraw_ >= interval_) Draw(now);
}

void ProgressLine::Finish() {
  if (!running_) return;
  running_ = false;
  if (drawn_ == 0) return;
  std::string blank = "\r" + std::string(drawn_, ' ') + "\r";
  Put(blank);
  drawn_ = 0;
}

void ProgressLine::Draw(Clock::time_point now) {
  lastDraw_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = FormatProgressLine(received_, total_, seconds);
  // Stay within one row, so that a carriage return gets back to its start.
  if (columns_ > 1 && line.size() > columns_ - 1) line.resize(columns_ - 1);
  std::size_t width = line.size();
  // Blank out what a longer previous line left behind.
  if (width < drawn_) line.append(drawn_ - width, ' ');
  Put("\r" + line);
  drawn_ = std::max(width, drawn_);
}

void ProgressLine::Put(std::string_view text) const {
  // Best effort: a terminal that cannot take the line changes nothing else.
  (void)os::WriteAll(fd_, text);
}

std::optional<std::uint64_t> DecodedLength(const net::Response& head) {
  std::optional<std::string_view> length = head.Get("Content-Length");
  if (!length || length->empty() || !Unencoded(head)) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), value);
  if (error != std::errc() || end != length->data() + length->size()) return std::nullopt;
  return value;
}

base::Error ProgressSink::Begin(const net::Response& head) {
  base::Error error = inner_.Begin(head);
  if (!error) line_.Start(DecodedLength(head));
  return error;
}

base::Error ProgressSink::Write(std::string_view piece) {
  base::Error error = inner_.Write(piece);
  if (!error) line_.Advance(piece.size());
  return error;
}

void ProgressSink::End() {
  inner_.End();
  line_.Finish();
}

}  // namespace helpers
