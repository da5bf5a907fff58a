/*
 * Folds case, compares and trims byte by byte, without regard to the locale. The trimming
 * functions return views into their argument, so the text behind it must outlive the result.
 */
#include "text/ascii.h"

#include <algorithm>

namespace text {
namespace {

// "Q" is 16 past "A", so it becomes the letter 16 past "a", "q".
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
  // Given both ends, std::equal returns false for different lengths instead of reading past the
  // shorter text.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view TrimStart(std::string_view text, std::string_view blanks) noexcept {
  const std::size_t first = text.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimEnd(std::string_view text, std::string_view blanks) noexcept {
  const std::size_t last = text.find_last_not_of(blanks);
  // `last` is an index, so the length is one more: "ab " has its last other byte at 1 and keeps 2
  // bytes.
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view Trim(std::string_view text, std::string_view blanks) noexcept {
  return TrimEnd(TrimStart(text, blanks), blanks);
}

}  // namespace text
