// Word-at-a-time scans over the plain stretches of JSON strings.
#pragma once

#include <cstdint>
#include <cstring>

namespace json {

namespace scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Nonzero when some byte of `word` equals `byte` (exact: no false alarms
// when none does).
inline std::uint64_t HasByte(std::uint64_t word, unsigned char byte) noexcept {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighs;
}

// Nonzero when some byte of `word` is below 0x20 or at least 0x80.
inline std::uint64_t HasControlOrHigh(std::uint64_t word) noexcept {
  return ((word - kOnes * 0x20) | word) & kHighs;
}

inline std::uint64_t Load(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace scan

// Skips bytes that a JSON string holds as they stand: not a quotation mark,
// backslash, control character or non-ASCII byte. Returns the first other.
inline const char* SkipPlainStringBytes(const char* p, const char* end) noexcept {
  while (end - p >= 8) {
    const std::uint64_t word = scan::Load(p);
    if (scan::HasControlOrHigh(word) | scan::HasByte(word, '"') | scan::HasByte(word, '\\')) break;
    p += 8;
  }
  return p;
}

// Nonzero when some byte of `word` is one that the writer does not copy as it
// stands: a control character, non-ASCII byte, quotation mark, backslash,
// <, > or &. (< and > differ only in bit 1, " and & only in bit 2.)
inline std::uint64_t HasTextSpecial(std::uint64_t word) noexcept {
  return scan::HasControlOrHigh(word) | scan::HasByte(word | scan::kOnes * 0x02, '>') |
         scan::HasByte(word | scan::kOnes * 0x04, '&') | scan::HasByte(word, '\\');
}

}  // namespace json
