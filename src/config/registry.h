// A configuration registry: answers the text value of a key from, in order,
// a bound command-line flag that was given, the environment, one
// configuration file, and the bound flag's default.
//
// Contract:
// - Keys are matched without regard to ASCII letter case.
// - A bound flag is kept as a view of the live flag (FlagView, not a copy);
//   the flag must outlive the registry's use. Binding a key again replaces
//   the binding.
// - With the environment lookup on, the variable named by the key in upper
//   case (hyphens and dots kept) answers when set and not empty; it is read
//   anew at every lookup. Variables are read through the registry's
//   EnvLookup, the process environment unless SetEnvironment gave another;
//   search directories expand theirs through it too.
// - File values answer at the top level, or through a dotted path into
//   nested maps; null counts as absent; other values answer in the text form
//   of TextForm.
// - ReadInConfig finds, reads and parses the file; on any failure (a file
//   over 16 MiB included) it keeps no file values and returns the reason.
//   It never prints.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "config/value.h"
#include "os/environment.h"

namespace config {

// What the registry sees of a command-line flag: pointers to its live text
// value, its default and whether the command line set it.
struct FlagView {
  const std::string* value = nullptr;
  const std::string* default_value = nullptr;
  const bool* set = nullptr;
};

// The source that gave a resolved value.
enum class Source { kNone, kFlag, kEnvironment, kFile, kDefault };

// A resolved value and its source.
struct Resolved {
  std::string value;
  Source source = Source::kNone;
};

class Registry {
 public:
  // Sets the file to read; an empty path is ignored.
  void SetConfigFile(std::string_view path);
  // Appends a search directory ($VAR expanded, made absolute, cleaned) unless
  // already listed; an empty path is ignored.
  void AddConfigPath(std::string_view directory);
  // Forces the format of the file, whatever its name; empty is ignored.
  void SetConfigType(std::string_view type);
  // Sets the file stem searched for and forgets the chosen file; empty is ignored.
  void SetConfigName(std::string_view name);
  // Switches the environment lookup on.
  void AutomaticEnv();
  // Reads variables through `env` from now on.
  void SetEnvironment(os::EnvLookup env) { env_ = std::move(env); }

  // Chooses, reads and parses the configuration file; the error, or nullopt.
  [[nodiscard]] base::Error ReadInConfig();

  // Binds `flag` under `key`.
  void BindFlag(std::string_view key, FlagView flag);

  // The resolved text value of `key`; empty when no source has one.
  std::string GetString(std::string_view key) const { return Resolve(key).value; }
  // The resolved text value of `key` and the source that gave it.
  Resolved Resolve(std::string_view key) const;

  // The chosen configuration file, or empty.
  const std::string& ConfigFileUsed() const { return config_file_; }
  // The search directories, in order.
  const std::vector<std::string>& ConfigPaths() const { return config_paths_; }
  // The file names a search tries in each directory, in order: the stem with
  // each format's extension, then the bare stem when a type is forced; none
  // without a stem.
  std::vector<std::string> SearchNames() const;
  // The file values read.
  const Value::Map& FileValues() const { return file_values_; }

 private:
  std::optional<std::string> FindConfigFile() const;
  const Value* FindFileValue(std::string_view key) const;

  std::map<std::string, FlagView, std::less<>> flags_;
  os::EnvLookup env_ = os::ProcessEnvironment();
  bool automatic_env_ = false;
  std::string config_file_;
  std::vector<std::string> config_paths_;
  std::string config_name_;
  std::string config_type_;
  Value::Map file_values_;
};

// The extension of the last element of `path` (text after its last dot);
// empty when the element has no dot or ends with one.
std::string_view FileExtension(std::string_view path);

}  // namespace config
