// Path normalisation for configuration search directories.
//
// Contract:
// - ExpandEnv replaces $NAME and ${NAME} (NAME of letters, digits and
//   underscores) by the variable's value in `env`, empty when unset; a "$" not
//   followed by a name, or "${" without its "}", is kept as written.
// - CleanPath works on text only: repeated slashes collapse, "." segments
//   go, ".." removes the segment before it (never above the root), and no
//   trailing slash stays; an empty result is "." (or "/" for a rooted path).
// - NormalizeDirectory expands, makes the path absolute against the
//   current directory, and cleans it.
#pragma once

#include <string>
#include <string_view>

#include "os/environment.h"

namespace config {

// Replaces environment variable references in `path`.
std::string ExpandEnv(std::string_view path, const os::EnvLookup& env);

// Cleans `path` lexically.
std::string CleanPath(std::string_view path);

// Expands, makes absolute and cleans `path`.
std::string NormalizeDirectory(std::string_view path, const os::EnvLookup& env);

}  // namespace config
