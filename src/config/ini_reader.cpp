/*
 * Reads INI text line by line into one map per section, then wraps those maps as the top-level
 * values. The current section name carries over from line to line, so a repeated header resumes
 * the earlier map. The first bad line fails the read with its number.
 */
#include "config/ini_reader.h"

#include <map>
#include <string>

#include "text/ascii.h"

namespace config {
namespace {

std::string_view Trim(std::string_view text) { return text::Trim(text, " \t\r\f\v"); }

std::string_view Unquote(std::string_view value) {
  // The size test keeps a single quote character from matching itself as both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

ReadResult ReadIni(std::string_view text) {
  std::map<std::string, Value::Map> sections;
  // Already in lower case, so a "[DEFAULT]" header leads to the same map.
  std::string section = "default";
  std::size_t pos = 0;
  std::size_t line_number = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_number;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    std::string where = "ini: line " + std::to_string(line_number) + ": ";
    if (line.front() == '[') {
      if (line.back() != ']') return ReadFailure(where + "unclosed section header");
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) return ReadFailure(where + "empty section name");
      section = text::LowerAscii(name);
      // Creates the entry, so a section without keys still appears as an empty map.
      sections[section];
      continue;
    }
    // For "a:b=c" the key is "a" and the value "b=c".
    std::size_t split = line.find_first_of("=:");
    if (split == std::string_view::npos) return ReadFailure(where + "key-value delimiter not found");
    std::string_view key = Trim(line.substr(0, split));
    if (key.empty()) return ReadFailure(where + "empty key");
    SetLowerKey(sections[section], key, Value::Text(std::string(Unquote(Trim(line.substr(split + 1))))));
  }
  Value::Map values;
  for (auto& [name, members] : sections) values.emplace(name, Value::MapOf(std::move(members)));
  return values;
}

}  // namespace config
