// Command-line flags: named text and boolean options with optional one-letter
// shorthands, kept in ordered flag sets.
//
// A flag holds its current value as text ("true"/"false" for booleans) and
// remembers whether the command line gave it (`changed`), even when the value
// given was empty. A flag may also be bound to a program variable, which is
// updated on every set. Flags live at stable addresses for the life of their
// set, so other components may keep pointers to them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace cli {

enum class FlagType { kText, kBool };

// What shell completion offers for a text flag's value.
struct ValueCompletion {
  enum Kind {
    kFiles,        // file names, by the shell's own completion
    kDirectories,  // directory names only, by the shell's own completion
    kNothing,      // nothing: the value names nothing on the local disk
    kWords,        // the `words` that start with the text typed so far
  };
  Kind kind = kFiles;
  std::vector<std::string> words;  // kWords: the candidates, in the order offered
};

struct Flag {
  std::string name;       // long name, matched with case
  std::string shorthand;  // empty or exactly one character
  std::string usage;      // text shown after the flag in help
  FlagType type = FlagType::kText;
  std::string default_value;  // text form of the default ("" or "false" for booleans)
  std::string value;          // current text form
  bool changed = false;       // set from the command line
  std::string* text_target = nullptr;
  bool* bool_target = nullptr;
  ValueCompletion completion;  // text flags: what completion offers for the value

  // Sets the value from text and marks the flag changed. For a boolean the
  // text must be one of the accepted spellings; otherwise returns the parser's
  // message and leaves the flag unchanged.
  [[nodiscard]] base::Error Set(std::string_view text);

  // True when the default differs from the type's zero value.
  bool HasNonZeroDefault() const;
};

// Parses a boolean spelling: 1 t T TRUE true True 0 f F FALSE false False.
std::optional<bool> ParseBool(std::string_view text);

// An ordered set of flags with unique names and shorthands.
class FlagSet {
 public:
  // Registers a text flag; aborts with a message on a duplicate name or shorthand.
  Flag& AddText(std::string name, std::string shorthand, std::string default_value, std::string usage,
                std::string* target = nullptr);
  // Registers a boolean flag; aborts with a message on a duplicate name or shorthand.
  Flag& AddBool(std::string name, std::string shorthand, bool default_value, std::string usage, bool* target = nullptr);

  // Finds a flag by long name, or nullptr.
  Flag* Lookup(std::string_view name) const;
  // Finds a flag by shorthand letter, or nullptr.
  Flag* LookupShorthand(char letter) const;

  // Flags in registration order.
  const std::vector<std::unique_ptr<Flag>>& flags() const { return flags_; }
  bool empty() const { return flags_.empty(); }

 private:
  Flag& Add(std::unique_ptr<Flag> flag);
  std::vector<std::unique_ptr<Flag>> flags_;
};

}  // namespace cli
