// Making control characters that come from outside visible before they
// reach a terminal.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Whether `text` holds a control character: C0 (below U+0020), DEL (U+007F)
// or C1 (U+0080 to U+009F, as UTF-8).
bool HasControls(std::string_view text) noexcept;

// `text` unchanged when it holds no control character. Otherwise each C0
// character and DEL becomes \xHH and each C1 character \u00HH (lower-case
// digits), and a backslash becomes \\ where it would otherwise read as the
// start of such an escape (before "\", "x", "u" or an escaped character), so
// the escaped form reads back one way only. Other bytes, invalid UTF-8
// included, stay as they are.
std::string EscapeControls(std::string_view text);

// Reads back what EscapeControls wrote for a text that held control
// characters: \\, \xHH and \u00HH are escapes, any other backslash stands
// for itself.
std::string UnescapeControls(std::string_view escaped);

}  // namespace text
