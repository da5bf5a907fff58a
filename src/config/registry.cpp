/*
 * Picks one configuration file, loads it into a map, and answers each key from the first of
 * several sources that has it. Setters record the directories, stem, type and flags; ReadInConfig
 * turns them into a path, a format and at last file_values_. Resolve then consults flags,
 * environment and file afresh at each lookup, so flag or variable changes after loading still
 * show. The chosen path stays in config_file_, so a later ReadInConfig rereads that file without
 * searching until SetConfigName clears it.
 */
#include "config/registry.h"

#include <fcntl.h>

#include <algorithm>
#include <new>
#include <utility>

#include "config/formats.h"
#include "config/path.h"
#include "config/text_form.h"
#include "os/path_kind.h"
#include "os/regular_file.h"
#include "text/ascii.h"

namespace config {
namespace {

// Files larger than this are refused unread: no configuration file is
// anywhere near it, and parsing one would take time and memory.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

// The whole regular file at `path`. Anything else (a FIFO, socket or
// device) is refused without blocking.
base::Result<std::string> ReadWholeFile(const std::string& path) {
  base::Result<std::string, os::FileError> read = os::ReadRegularFile(AT_FDCWD, path.c_str(), kMaxFileBytes);
  if (!read.ok()) return base::Fail(std::string(read.error().step) + " " + path + ": " + read.error().reason);
  return std::move(read).value();
}

// True when `path` names something (links followed) that is not a directory.
bool IsFileCandidate(const std::string& path) {
  // A FIFO or device also counts, so the search stops at it and the read then reports the error,
  // instead of passing on to a later name.
  const os::PathKind kind = os::KindOfPath(path.c_str());
  return kind != os::PathKind::kNone && kind != os::PathKind::kDirectory;
}

std::string JoinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  // The root directory already ends in a slash: "/" and "app.json" give "/app.json", not
  // "//app.json".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

// The result is a view into `path` and must not outlive its text. Cutting at the last slash first
// keeps a dot in a directory from counting: "/a.b/settings" has no extension, while ".zelk" has
// "zelk".
std::string_view FileExtension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  return last.substr(dot + 1);
}

void Registry::SetConfigFile(std::string_view path) {
  if (!path.empty()) config_file_ = path;
}

void Registry::AddConfigPath(std::string_view directory) {
  if (directory.empty()) return;
  // Variables are expanded here, once, through the current env_; a later SetEnvironment does not
  // change directories already listed. Comparing normalized forms catches one directory spelled in
  // two ways.
  std::string normalized = NormalizeDirectory(directory, env_);
  if (std::find(config_paths_.begin(), config_paths_.end(), normalized) == config_paths_.end()) {
    config_paths_.push_back(std::move(normalized));
  }
}

void Registry::SetConfigType(std::string_view type) {
  if (!type.empty()) config_type_ = type;
}

void Registry::SetConfigName(std::string_view name) {
  if (name.empty()) return;
  config_name_ = name;
  // Without this, ReadInConfig would keep using the earlier path and never search for the new
  // stem.
  config_file_.clear();
}

void Registry::AutomaticEnv() { automatic_env_ = true; }

std::vector<std::string> Registry::SearchNames() const {
  std::vector<std::string> names;
  if (config_name_.empty()) return names;
  // The order of kFormats is the priority among files that lie in one directory.
  for (const Format& format : kFormats) names.push_back(config_name_ + "." + std::string(format.name));
  // A bare stem such as "app" has no extension to tell its format, so it is a candidate only when
  // a type is forced.
  if (!config_type_.empty()) names.push_back(config_name_);
  return names;
}

std::optional<std::string> Registry::FindConfigFile() const {
  const std::vector<std::string> names = SearchNames();
  // Directories are the outer loop: any matching name in an earlier directory beats a preferred
  // extension in a later one.
  for (const std::string& directory : config_paths_) {
    for (const std::string& name : names) {
      std::string path = JoinPath(directory, name);
      if (IsFileCandidate(path)) return path;
    }
  }
  return std::nullopt;
}

base::Error Registry::ReadInConfig() {
  if (config_file_.empty()) {
    auto found = FindConfigFile();
    if (!found) return "config file \"" + config_name_ + "\" not found";
    config_file_ = std::move(*found);
  }
  // A forced type wins over the extension. The check below comes before the read, so an unknown
  // format fails without opening the file.
  std::string format = config_type_.empty() ? std::string(FileExtension(config_file_)) : config_type_;
  if (!IsSupportedFormat(format)) return "unsupported config type \"" + format + "\"";
  try {
    const base::Result<std::string> text = ReadWholeFile(config_file_);
    if (!text.ok()) return text.error();
    ReadResult result = ParseFormat(format, *text);
    if (!result.ok()) return std::move(result).error();
    file_values_ = std::move(result).value();
  } catch (const std::bad_alloc&) {
    // A file that cannot be held counts as one that cannot be read; what was
    // built of it is gone by now.
    return "read " + config_file_ + ": out of memory";
  }
  return std::nullopt;
}

// Lower case here matches the lowering in Resolve; a key stored otherwise would never be found.
void Registry::BindFlag(std::string_view key, FlagView flag) { flags_[text::LowerAscii(key)] = flag; }

const Value* Registry::FindFileValue(std::string_view key) const {
  // The whole key is tried first at the top level, so a literal "a.b" entry hides member b of map
  // a.
  if (auto it = file_values_.find(key); it != file_values_.end()) return &it->second;
  const Value::Map* map = &file_values_;
  const Value* found = nullptr;
  // Each round takes one segment: "nested.key" finds "nested", leaves "key", and looks that up in
  // the nested map. If segments remain but the value is no map, AsMap gives null and the walk ends
  // with nothing found.
  while (map) {
    std::size_t dot = key.find('.');
    auto it = map->find(key.substr(0, dot));
    if (it == map->end()) return nullptr;
    found = &it->second;
    if (dot == std::string_view::npos) return found;
    key.remove_prefix(dot + 1);
    map = found->AsMap();
  }
  return nullptr;
}

Resolved Registry::Resolve(std::string_view key) const {
  std::string lower = text::LowerAscii(key);
  auto bound = flags_.find(lower);
  const FlagView* flag = bound == flags_.end() ? nullptr : &bound->second;
  // The set mark decides, not the text, so a flag given as empty still wins. All three pointers of
  // a bound view must be valid, as they are followed without a null check.
  if (flag && *flag->set) return {*flag->value, Source::kFlag};
  if (automatic_env_) {
    const char* value = env_(text::UpperAscii(lower).c_str());
    if (value && *value) return {value, Source::kEnvironment};
  }
  if (const Value* value = FindFileValue(lower)) {
    // A null has no text form and falls through to the flag's default. A list or map has an empty
    // one, so it answers here and hides the default.
    if (auto text = TextForm(*value)) return {std::move(*text), Source::kFile};
  }
  if (flag) return {*flag->default_value, Source::kDefault};
  return {};
}

}  // namespace config
