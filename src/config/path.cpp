/*
 * Turns a configured directory into an absolute, clean path: variables are expanded, a result
 * without a leading "/" is put behind the current directory, then the segments are resolved.
 * Expansion comes first because a variable may supply the leading slash or ".." segments itself.
 * Segments are resolved as text, so ".." after a symbolic link drops the link's name.
 */
#include "config/path.h"

#include <vector>

#include "os/working_directory.h"

namespace config {
namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Getenv(const os::EnvLookup& env, std::string_view name) {
  // The copy supplies the terminating zero that the lookup needs and a view lacks.
  const char* value = env(std::string(name).c_str());
  return value ? value : "";
}

std::string CurrentDirectory() {
  std::string directory = os::WorkingDirectory();
  return directory.empty() ? "/" : directory;
}

}  // namespace

std::string ExpandEnv(std::string_view path, const os::EnvLookup& env) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '$' || i + 1 == path.size()) {
      out += path[i];
      continue;
    }
    if (path[i + 1] == '{') {
      std::size_t close = path.find('}', i + 2);
      std::string_view name = close == std::string_view::npos ? std::string_view() : path.substr(i + 2, close - i - 2);
      bool valid = !name.empty();
      for (char c : name) valid = valid && IsNameChar(c);
      if (!valid) {
        // Only the "$" is copied; the scan goes on at "{", so in "${a$B}" the inner $B still
        // expands.
        out += path[i];
        continue;
      }
      out += Getenv(env, name);
      i = close;
      continue;
    }
    std::size_t end = i + 1;
    while (end < path.size() && IsNameChar(path[end])) ++end;
    if (end == i + 1) {
      out += path[i];
      continue;
    }
    out += Getenv(env, path.substr(i + 1, end - i - 1));
    // The loop's ++i then lands on `end`, the first character after the name.
    i = end - 1;
  }
  return out;
}

std::string CleanPath(std::string_view path) {
  bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept ".." must not be cancelled by the next one: "../.." stays two segments.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string NormalizeDirectory(std::string_view path, const os::EnvLookup& env) {
  std::string expanded = ExpandEnv(path, env);
  if (expanded.empty() || expanded.front() != '/') expanded = CurrentDirectory() + "/" + expanded;
  return CleanPath(expanded);
}

}  // namespace config
