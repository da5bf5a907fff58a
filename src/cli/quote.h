// Quoting of texts for messages: a double-quoted form with backslash escapes
// for quotes, backslashes, control characters and bytes that are not UTF-8,
// and a single-quoted form for one letter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "text" with \" \\ \a \b \f \n \r \t \v, \xHH for invalid bytes and \uHHHH for
// other control characters; printable characters stay as they are.
std::string Quote(std::string_view text);

// 'c' for one byte, escaped the same way ('\'' for a single quote).
std::string QuoteLetter(char letter);

// [`a` `b`]: each word between back quotes, separated by blanks; a word that
// cannot stand between back quotes is double-quoted instead.
std::string QuoteList(const std::vector<std::string>& words);

}  // namespace cli
