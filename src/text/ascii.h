// ASCII case folding, trimming and comparison; bytes of 0x80 and above are
// left as they are.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Blank and tab: what most of our formats trim.
inline constexpr std::string_view kBlanks = " \t";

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
