// Quoting of texts for messages: a double-quoted form with backslash escapes
// for quotes, backslashes, control and invisible characters and bytes that
// are not UTF-8, and a single-quoted form for one letter.
#pragma once

#include <string>
#include <string_view>

namespace text {

// "text" with \" \\ \a \b \f \n \r \t \v; \xHH (lower-case digits) for the
// other characters below U+0020, for U+007F and for each byte that starts no
// valid UTF-8 sequence (overlong forms and surrogates included); \uHHHH for
// U+0080 to U+009F, the bidirectional controls (text/controls.h), U+00AD,
// U+2028, U+2029 and U+FEFF; every other character stays as it is.
std::string Quote(std::string_view text);

// 'c' for one byte, escaped the same way ('\'' for a single quote; \xHH for
// a byte of 0x80 or more).
std::string QuoteLetter(char letter);

}  // namespace text
