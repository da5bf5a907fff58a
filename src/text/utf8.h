// UTF-8: the length of a valid sequence (inline, for hot loops), decoding
// one code point, validation and encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

inline constexpr std::uint32_t kReplacementCharacter = 0xfffd;

// Length (2 to 4) of the valid multi-byte UTF-8 sequence starting at `p`
// (a byte of 0x80 or more), or 0 when that byte does not start one: no
// overlong forms, surrogates or code points beyond U+10FFFF.
inline std::size_t Utf8SequenceLength(const char* p, const char* end) noexcept {
  const auto byte = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const auto available = static_cast<std::size_t>(end - p);
  const unsigned char lead = byte(0);
  auto tail = [&](std::size_t i) { return i < available && (byte(i) & 0xc0) == 0x80; };
  if (lead >= 0xc2 && lead <= 0xdf) return tail(1) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    if (available < 3) return 0;
    const unsigned char second = byte(1);
    if (lead == 0xe0 && second < 0xa0) return 0;
    if (lead == 0xed && second > 0x9f) return 0;
    return tail(1) && tail(2) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    if (available < 4) return 0;
    const unsigned char second = byte(1);
    if (lead == 0xf0 && second < 0x90) return 0;
    if (lead == 0xf4 && second > 0x8f) return 0;
    return tail(1) && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

// One code point read from the start of a text.
struct Decoded {
  std::uint32_t code_point = 0;
  std::size_t length = 0;  // bytes used; 0 when the first byte starts no valid sequence
};

// Decodes the code point at the start of the non-empty `text` by the rules
// of Utf8SequenceLength; an ASCII byte is its own code point.
inline Decoded DecodeUtf8(std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = Utf8SequenceLength(text.data(), text.data() + text.size());
  if (length == 0) return {};
  std::uint32_t code_point = lead & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i)
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[i]) & 0x3fu);
  return {code_point, length};
}

// Whether all of `text` is valid UTF-8.
bool IsUtf8(std::string_view text) noexcept;

// Writes the UTF-8 form of `code_point` (at most U+10FFFF, not a surrogate)
// at `out`, which has room for four bytes; returns the end.
inline char* EncodeUtf8(char* out, std::uint32_t code_point) noexcept {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xc0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3f));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xe0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3f));
  } else {
    *out++ = static_cast<char>(0xf0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3f));
  }
  return out;
}

// Appends the UTF-8 form of `code_point` (at most U+10FFFF, not a surrogate).
inline void AppendUtf8(std::string& out, std::uint32_t code_point) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(EncodeUtf8(bytes, code_point) - bytes));
}

// Appends the UTF-8 form of `code_point`; surrogates and values above
// U+10FFFF become U+FFFD.
void AppendUtf8OrReplacement(std::string& out, std::uint32_t code_point);

}  // namespace text
