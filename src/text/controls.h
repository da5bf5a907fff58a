// Making control characters that come from outside visible before they
// reach a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Whether `code_point` is a control character: C0 (below U+0020), DEL
// (U+007F), C1 (U+0080 to U+009F), or a bidirectional embedding, override
// or isolate (U+202A to U+202E, U+2066 to U+2069), which reorders what
// follows it on a terminal.
bool IsControl(std::uint32_t code_point) noexcept;

// Whether `text` holds a control character or a byte that starts no valid
// UTF-8 sequence (one that an 8-bit terminal may take for a C1 control:
// 0x9B is CSI).
bool HasControls(std::string_view text) noexcept;

// `text` unchanged when HasControls is false for it. Otherwise each C0
// character, DEL and byte that starts no valid UTF-8 sequence becomes \xHH,
// each other control character \uHHHH (lower-case digits), and a backslash
// becomes \\ where it would otherwise read as the start of such an escape
// (before "\", "x", "u" or an escaped character), so the escaped form reads
// back one way only. Valid printable UTF-8 stays as it is.
std::string EscapeControls(std::string_view text);

// Reads back what EscapeControls wrote for a text that held control
// characters: \\, \xHH and \uHHHH are escapes, any other backslash stands
// for itself.
std::string UnescapeControls(std::string_view escaped);

// Appends the low `digits` hexadecimal digits of `value`, lower case, the
// form both escapers write.
void AppendHex(std::string& out, std::uint32_t value, int digits);

}  // namespace text
