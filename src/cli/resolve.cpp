#include "cli/resolve.h"

#include "cli/help.h"
#include "cli/quote.h"
#include "cli/suggest.h"
#include "text/controls.h"

namespace cli {
namespace {

bool IsBoolLong(const Command& node, std::string_view name) {
  const Flag* flag = node.FindFlag(name);
  return flag && flag->type == FlagType::kBool;
}

bool IsBoolShort(const Command& node, char letter) {
  const Flag* flag = node.FindShorthand(letter);
  return flag && flag->type == FlagType::kBool;
}

// Index of the first word of `args` that stands in a command-word position,
// or npos. Flags that take a value are taken to carry it in the next word.
size_t FirstCandidate(const Command& node, const Args& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view w = args[i];
    if (w == "--") return std::string::npos;
    bool has_eq = w.find('=') != std::string_view::npos;
    bool takes_value = (w.starts_with("--") && !has_eq && !IsBoolLong(node, w.substr(2))) ||
                       (w.starts_with("-") && !has_eq && w.size() == 2 && !IsBoolShort(node, w[1]));
    if (takes_value) {
      if (args.size() - i - 1 <= 1) return std::string::npos;
      ++i;
      continue;
    }
    if (w.empty() || w[0] == '-') continue;
    return i;
  }
  return std::string::npos;
}

std::string InvalidArgument(std::string_view text, const Flag& flag, const std::string& why) {
  std::string name = flag.shorthand.empty() ? "--" + flag.name : "-" + flag.shorthand + ", --" + flag.name;
  return "invalid argument " + Quote(text) + " for " + Quote(name) + " flag: " + why;
}

Error SetFlag(Flag& flag, std::string_view value) {
  if (auto why = flag.Set(value)) return InvalidArgument(value, flag, *why);
  return std::nullopt;
}

Error ParseLong(Command& node, const Args& words, size_t& i) {
  std::string_view word = words[i];
  std::string_view body = word.substr(2);
  if (body.empty() || body[0] == '-' || body[0] == '=') {
    return "bad flag syntax: " + text::EscapeControls(word);
  }
  size_t eq = body.find('=');
  std::string_view name = body.substr(0, eq);
  Flag* flag = node.FindFlag(name);
  if (!flag) return "unknown flag: --" + text::EscapeControls(name);
  if (eq != std::string_view::npos) return SetFlag(*flag, body.substr(eq + 1));
  if (flag->type == FlagType::kBool) return SetFlag(*flag, "true");
  if (i + 1 >= words.size()) return "flag needs an argument: " + text::EscapeControls(word);
  return SetFlag(*flag, words[++i]);
}

Error ParseShorthands(Command& node, const Args& words, size_t& i) {
  std::string_view group = std::string_view(words[i]).substr(1);
  while (!group.empty()) {
    char letter = group[0];
    Flag* flag = node.FindShorthand(letter);
    if (!flag) {
      return "unknown shorthand flag: " + QuoteLetter(letter) + " in -" + text::EscapeControls(group);
    }
    if (group.size() > 1 && group[1] == '=') return SetFlag(*flag, group.substr(2));
    if (flag->type == FlagType::kBool) {
      if (Error e = SetFlag(*flag, "true")) return e;
      group.remove_prefix(1);
      continue;
    }
    if (group.size() > 1) return SetFlag(*flag, group.substr(1));
    if (i + 1 >= words.size()) {
      return "flag needs an argument: " + QuoteLetter(letter) + " in -" + text::EscapeControls(group);
    }
    return SetFlag(*flag, words[++i]);
  }
  return std::nullopt;
}

}  // namespace

Resolution Resolve(Command& root, const Args& args) {
  Resolution r{&root, args, std::nullopt};
  while (true) {
    size_t at = FirstCandidate(*r.node, r.rest);
    if (at == std::string::npos) break;
    Command* child = r.node->FindChild(r.rest[at]);
    if (!child) break;
    child->called_as = r.rest[at];
    r.rest.erase(r.rest.begin() + static_cast<std::ptrdiff_t>(at));
    r.node = child;
  }
  if (r.node == &root && !root.children().empty()) {
    size_t at = FirstCandidate(root, r.rest);
    if (at != std::string::npos) {
      const std::string& word = r.rest[at];
      r.error = "unknown command " + Quote(word) + " for " + Quote(root.CommandPath()) + SuggestionText(root, word);
    }
  }
  return r;
}

Error ParseFlags(Command& node, const Args& words, Args& positional) {
  for (size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (word == "--") {
      positional.insert(positional.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      break;
    }
    if (word.size() < 2 || word[0] != '-') {
      positional.emplace_back(word);
      continue;
    }
    Error e = word[1] == '-' ? ParseLong(node, words, i) : ParseShorthands(node, words, i);
    if (e) return e;
  }
  return std::nullopt;
}

}  // namespace cli
