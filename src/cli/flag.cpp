#include "cli/flag.h"

#include <cstdio>
#include <cstdlib>

#include "cli/quote.h"

namespace cli {

// Only these exact spellings count: "tRUE", "yes" and the empty text all give no value.
std::optional<bool> ParseBool(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True") {
    return true;
  }
  if (text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "false" || text == "False") {
    return false;
  }
  return std::nullopt;
}

base::Error Flag::Set(std::string_view text) {
  if (type == FlagType::kBool) {
    std::optional<bool> parsed = ParseBool(text);
    if (!parsed) return "invalid boolean syntax: " + Quote(text);
    value = *parsed ? "true" : "false";
    if (bool_target) *bool_target = *parsed;
  } else {
    value = text;
    if (text_target) *text_target = value;
  }
  changed = true;
  return std::nullopt;
}

bool Flag::HasNonZeroDefault() const {
  return type == FlagType::kBool ? default_value == "true" : !default_value.empty();
}

Flag& FlagSet::AddText(std::string name, std::string shorthand, std::string default_value, std::string usage,
                       std::string* target) {
  auto flag = std::make_unique<Flag>();
  flag->name = std::move(name);
  flag->shorthand = std::move(shorthand);
  flag->usage = std::move(usage);
  flag->type = FlagType::kText;
  // Copied here because the next line moves from the parameter; swapping the two would leave the
  // default empty.
  flag->default_value = default_value;
  flag->value = std::move(default_value);
  flag->text_target = target;
  // The bound variable takes the default at registration, so whatever it held before is
  // overwritten.
  if (target) *target = flag->value;
  return Add(std::move(flag));
}

Flag& FlagSet::AddBool(std::string name, std::string shorthand, bool default_value, std::string usage, bool* target) {
  auto flag = std::make_unique<Flag>();
  flag->name = std::move(name);
  flag->shorthand = std::move(shorthand);
  flag->usage = std::move(usage);
  flag->type = FlagType::kBool;
  flag->default_value = default_value ? "true" : "false";
  flag->value = flag->default_value;
  flag->bool_target = target;
  if (target) *target = default_value;
  return Add(std::move(flag));
}

Flag& FlagSet::Add(std::unique_ptr<Flag> flag) {
  // Duplicates are programming errors in the tree's definition.
  auto die = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
  };
  // Checked first because the duplicate test below looks only at the first letter.
  if (flag->shorthand.size() > 1) {
    die("flag " + flag->name + " has a shorthand of more than one letter: " + flag->shorthand);
  }
  if (Lookup(flag->name)) die("flag redefined: " + flag->name);
  if (!flag->shorthand.empty() && LookupShorthand(flag->shorthand[0])) {
    die("unable to redefine " + Quote(flag->shorthand) + " shorthand for flag " + flag->name);
  }
  // The vector may move its pointers as it grows, but the Flag objects stay put, so references
  // returned earlier remain valid.
  flags_.push_back(std::move(flag));
  return *flags_.back();
}

Flag* FlagSet::Lookup(std::string_view name) const {
  for (const auto& flag : flags_) {
    if (flag->name == name) return flag.get();
  }
  return nullptr;
}

Flag* FlagSet::LookupShorthand(char letter) const {
  for (const auto& flag : flags_) {
    // Element 0 of an empty string is a NUL character, so without the size test a NUL letter would
    // match a flag that has no shorthand.
    if (flag->shorthand.size() == 1 && flag->shorthand[0] == letter) return flag.get();
  }
  return nullptr;
}

}  // namespace cli
