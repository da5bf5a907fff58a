// Scans over the bytes of JSON strings for the first byte that needs care,
// sixteen bytes at a time with SSE2 and eight at a time elsewhere.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json::scan {

// Which bytes stop a scan.
enum class Stop {
  // The reader's: quotation mark, backslash, control character, non-ASCII.
  kReader,
  // The writer's: those of the reader, and < > &.
  kWriter,
  // The writer's for text known to be valid UTF-8: quotation mark,
  // backslash, control character, < > &, and 0xE2 (which leads U+2028 and
  // U+2029); other non-ASCII bytes are copied as they stand.
  kWriterUtf8,
};

namespace detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// A nonzero mask of the stopping bytes in the eight bytes of `word`, the
// first of them (in memory order) in the lowest flagged byte. Higher flags
// may be false alarms; the lowest never is.
template <Stop stop>
inline std::uint64_t StopMask(std::uint64_t word) noexcept {
  auto has = [](std::uint64_t w, unsigned char byte) {
    const std::uint64_t x = w ^ (kOnes * byte);
    return (x - kOnes) & ~x & kHighs;
  };
  std::uint64_t mask = has(word, '"') | has(word, '\\');
  if constexpr (stop == Stop::kWriterUtf8) {
    mask |= (word - kOnes * 0x20) & ~word & kHighs;  // below 0x20
    mask |= has(word, 0xe2);
  } else {
    mask |= ((word - kOnes * 0x20) | word) & kHighs;  // below 0x20 or above 0x7f
  }
  if constexpr (stop != Stop::kReader) {
    // < and > differ only in bit 1.
    mask |= has(word | kOnes * 0x02, '>') | has(word, '&');
  }
  return mask;
}

// How many of the eight bytes at `p` come before the first stopping byte
// (8 when none stops). For little-endian machines.
template <Stop stop>
inline int PlainIn8(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t mask = StopMask<stop>(word);
  return mask == 0 ? 8 : std::countr_zero(mask) / 8;
}

#if defined(__SSE2__)
// A mask with bit i set when byte i of `v` stops the scan.
template <Stop stop>
inline unsigned StopMask(__m128i v) noexcept {
  auto is = [](__m128i x, char byte) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(byte)); };
  __m128i mask = _mm_or_si128(is(v, '"'), is(v, '\\'));
  if constexpr (stop == Stop::kWriterUtf8) {
    const __m128i low = _mm_set1_epi8(0x1f);
    mask = _mm_or_si128(mask, _mm_cmpeq_epi8(_mm_min_epu8(v, low), v));  // below 0x20
    mask = _mm_or_si128(mask, is(v, static_cast<char>(0xe2)));
  } else {
    mask = _mm_or_si128(mask, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));  // signed: also above 0x7f
  }
  if constexpr (stop != Stop::kReader) {
    mask = _mm_or_si128(mask, is(_mm_or_si128(v, _mm_set1_epi8(0x02)), '>'));
    mask = _mm_or_si128(mask, is(v, '&'));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(mask));
}
#endif

template <Stop stop>
constexpr bool Stops(unsigned char c) noexcept {
  if (c == '"' || c == '\\' || c < 0x20) return true;
  if (stop != Stop::kReader && (c == '<' || c == '>' || c == '&')) return true;
  return stop == Stop::kWriterUtf8 ? c == 0xe2 : c >= 0x80;
}

template <Stop stop>
constexpr std::array<bool, 256> MakeStopTable() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = Stops<stop>(static_cast<unsigned char>(c));
  return table;
}
template <Stop stop>
inline constexpr std::array<bool, 256> kStopTable = MakeStopTable<stop>();

}  // namespace detail

// The first byte in [p, end) that stops a scan of kind `stop`, or end.
template <Stop stop>
inline const char* Find(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const unsigned mask = detail::StopMask<stop>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      const int plain = detail::PlainIn8<stop>(p);
      if (plain < 8) return p + plain;
      p += 8;
    }
  }
  while (p != end && !detail::kStopTable<stop>[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// Copies the bytes of [p, end) before the first that stops a scan of kind
// `stop` to `out` and advances `out` past them; returns that byte, or end.
// May write up to 16 bytes beyond the copied ones: `out` needs room for
// (end - p) + 16 bytes.
template <Stop stop>
inline const char* Copy(char*& out, const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const unsigned mask = detail::StopMask<stop>(v);
    if (mask != 0) {
      const int plain = std::countr_zero(mask);
      out += plain;
      return p + plain;
    }
    out += 16;
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::memcpy(out, p, 8);
      const int plain = detail::PlainIn8<stop>(p);
      out += plain;
      if (plain < 8) return p + plain;
      p += 8;
    }
  }
  while (p != end && !detail::kStopTable<stop>[static_cast<unsigned char>(*p)]) *out++ = *p++;
  return p;
}

// Whether the `n` bytes (at most 14) at block + 2 hold no byte that stops a
// scan of kind `stop`, where all 16 bytes from `block` may be read. (This is
// how a value keeps a short text.)
template <Stop stop>
inline bool NoStopInShort(const unsigned char* block, std::size_t n) noexcept {
#if defined(__SSE2__)
  const unsigned wanted = ((1u << n) - 1) << 2;
  return (detail::StopMask<stop>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block))) & wanted) == 0;
#else
  if constexpr (std::endian::native == std::endian::little) {
    // Text bytes 0-7 and 6-13. Flags beyond the text are masked off; a
    // false alarm only ever follows a true one.
    auto low_bytes = [](std::size_t k) { return k >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1; };
    std::uint64_t first, second;
    std::memcpy(&first, block + 2, sizeof first);
    std::memcpy(&second, block + 8, sizeof second);
    if ((detail::StopMask<stop>(first) & low_bytes(n)) != 0) return false;
    return n <= 8 || (detail::StopMask<stop>(second) & low_bytes(n - 6) & ~std::uint64_t{0xffff}) == 0;
  } else {
    for (std::size_t i = 2; i < n + 2; ++i) {
      if (detail::kStopTable<stop>[block[i]]) return false;
    }
    return true;
  }
#endif
}

}  // namespace json::scan
