// ASCII digits, case folding, trimming and comparison; bytes of 0x80 and
// above are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Blank and tab: what most of our formats trim.
inline constexpr std::string_view kBlanks = " \t";

// Whether `c` is one of the ASCII digits 0 to 9.
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// `text` with its ASCII letters in lower case.
std::string LowerAscii(std::string_view text);

// `text` with its ASCII letters in upper case.
std::string UpperAscii(std::string_view text);

// Whether `a` and `b` are equal once their ASCII letters are in one case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

// `text` without the bytes of `blanks` at its start.
std::string_view TrimStart(std::string_view text, std::string_view blanks = kBlanks) noexcept;

// `text` without the bytes of `blanks` at its end.
std::string_view TrimEnd(std::string_view text, std::string_view blanks = kBlanks) noexcept;

// `text` without the bytes of `blanks` at either end.
std::string_view Trim(std::string_view text, std::string_view blanks = kBlanks) noexcept;

}  // namespace text
