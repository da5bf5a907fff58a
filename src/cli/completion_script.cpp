#include "cli/completion_script.h"

#include <utility>

#include "cli/completion.h"
#include "cli/completion_request.h"

namespace cli {
namespace {

std::string Identifier(std::string_view name) {
  std::string id(name);
  for (char& c : id) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return id;
}

// Only the two escapes differ between shells; the outer quotes are the same for all.
std::string QuoteWith(std::string_view text, std::string_view quote_escape, std::string_view backslash_escape) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += quote_escape;
    } else if (c == '\\') {
      out += backslash_escape;
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

// A POSIX single-quoted string cannot hold a quote, so it is closed, an escaped quote added, and
// reopened.
std::string QuotePosix(std::string_view text) { return QuoteWith(text, "'\\''", "\\"); }

std::string QuoteFish(std::string_view text) { return QuoteWith(text, "\\'", "\\\\"); }

std::string QuotePowerShell(std::string_view text) { return QuoteWith(text, "''", "\\"); }

std::string FillScript(std::string_view script, std::string_view program, bool descriptions,
                       std::string (*quote)(std::string_view)) {
  const std::pair<std::string_view, std::string> fields[] = {
      {"@NAME@", std::string(program)},
      {"@QNAME@", quote(program)},
      {"@ID@", Identifier(program)},
      {"@REQUEST@", std::string(descriptions ? kCompleteRequestName : kCompleteRequestNoDescName)},
      {"@DESC@", descriptions ? "1" : "0"},
      {"@NOFILES@", std::to_string(kDirectiveNoFiles)},
      {"@ERROR@", std::to_string(kDirectiveError)},
      {"@DIRS@", std::to_string(kDirectiveDirectories)},
  };
  std::string out;
  out.reserve(script.size() + 256);
  while (!script.empty()) {
    size_t at = script.find('@');
    out += script.substr(0, at);
    if (at == std::string_view::npos) break;
    script.remove_prefix(at);
    bool filled = false;
    for (const auto& [key, value] : fields) {
      if (script.substr(0, key.size()) == key) {
        out += value;
        script.remove_prefix(key.size());
        filled = true;
        break;
      }
    }
    if (!filled) {
      out += '@';
      script.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace cli
