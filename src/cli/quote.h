// Quoting of texts for messages: the double- and single-quoted forms of the
// text toolkit, and a list of words for the framework's messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/quote.h"

namespace cli {

// "text" with backslash escapes for quotes, backslashes, control and
// invisible characters and bytes that are not UTF-8 (text/quote.h).
using text::Quote;

// 'c' for one byte, escaped the same way ('\'' for a single quote).
using text::QuoteLetter;

// [`a` `b`]: each word between back quotes, separated by blanks; a word that
// cannot stand between back quotes (one holding a back quote, a byte-order
// mark, a control character or bytes that are not UTF-8) is double-quoted.
std::string QuoteList(const std::vector<std::string>& words);

}  // namespace cli
