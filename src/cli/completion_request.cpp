#include "cli/completion_request.h"

#include <algorithm>
#include <string_view>

#include "cli/flag_words.h"
#include "cli/resolve.h"

namespace cli {
namespace {

// What the words after the command path tell about the word under the cursor.
struct LineState {
  Args positional;                      // words that are neither flags nor flag values
  std::vector<std::string> given;       // long names of the flags already on the line
  const Flag* expects_value = nullptr;  // the flag of the last word, still waiting for its value
  bool after_terminator = false;        // "--" was typed: no more flags
};

// Reads `words` the way flag parsing will, without setting anything.
LineState ScanWords(const Command& node, const Args& words) {
  LineState state;
  for (const FlagToken& token : ReadFlagWords(node, words)) {
    if (token.kind == FlagToken::kPositional) state.positional.push_back(words[token.word]);
    if (token.kind == FlagToken::kTerminator) state.after_terminator = true;
    if (token.kind == FlagToken::kFlag) {
      state.given.push_back(token.flag->name);
      state.expects_value = token.missing_value ? token.flag : nullptr;
    }
  }
  return state;
}

// A child worth typing: not hidden, and runnable or a group of such children.
bool Offered(const Command& child) { return !child.hidden && (child.HasAction() || child.HasAvailableChild()); }

void AddCommands(const Command& node, std::string_view prefix, Completions& out) {
  std::vector<const Command*> children(node.children().begin(), node.children().end());
  std::stable_sort(children.begin(), children.end(),
                   [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  for (const Command* child : children) {
    if (Offered(*child) && child->Name().starts_with(prefix)) {
      out.candidates.push_back({std::string(child->Name()), child->short_desc});
    }
  }
}

void AddFlags(Command& node, std::string_view prefix, const LineState& state, Completions& out) {
  node.InitHelpFlag();
  std::vector<Flag*> flags = node.AllFlags();
  std::stable_sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  for (const Flag* flag : flags) {
    if (std::find(state.given.begin(), state.given.end(), flag->name) != state.given.end()) {
      continue;
    }
    std::string long_form = "--" + flag->name;
    if (long_form.starts_with(prefix)) out.candidates.push_back({long_form, flag->usage});
    if (flag->shorthand.empty() || prefix.starts_with("--")) continue;
    std::string short_form = "-" + flag->shorthand;
    if (short_form.starts_with(prefix)) out.candidates.push_back({short_form, flag->usage});
  }
}

// What `flag`'s completion offers for a value that begins with `typed`; each
// candidate is put after `before` (the "--name=" of the word, or nothing).
Completions ValueCandidates(const Flag& flag, std::string_view typed, std::string_view before) {
  if (flag.type != FlagType::kText) return {};
  const ValueCompletion& completion = flag.completion;
  switch (completion.kind) {
    case ValueCompletion::kFiles: return {{}, kDirectiveDefault};
    case ValueCompletion::kDirectories: return {{}, kDirectiveDirectories};
    case ValueCompletion::kNothing: return {};
    case ValueCompletion::kWords: break;
  }
  Completions out;
  for (const std::string& word : completion.words) {
    if (word.starts_with(typed)) out.candidates.push_back({std::string(before) + word, {}});
  }
  return out;
}

// The node that the positional words of the root's help command name, or nullptr.
const Command* HelpTopic(const Command& root, const Args& words) {
  const Command* node = &root;
  for (const std::string& word : words) {
    node = node->FindChild(word);
    if (!node || !Offered(*node)) return nullptr;
  }
  return node;
}

// First line of `text` with tabs turned into blanks, so one reply line stays one.
std::string OneLine(std::string_view text) {
  std::string line(text.substr(0, text.find_first_of("\r\n")));
  std::replace(line.begin(), line.end(), '\t', ' ');
  return line;
}

}  // namespace

Completions Complete(Command& root, const Args& words) {
  std::string_view current = words.empty() ? std::string_view() : words.back();
  Args before(words.begin(), words.empty() ? words.end() : words.end() - 1);

  Resolution found = Resolve(root, before);
  if (found.error) return {{}, kDirectiveError};
  Command& node = *found.node;
  LineState state = ScanWords(node, found.rest);

  Completions out;
  // A flag's value, whether in the next word or after "=".
  if (state.expects_value) return ValueCandidates(*state.expects_value, current, {});
  if (!state.after_terminator && current.starts_with("-")) {
    if (size_t equals = current.find('='); current.starts_with("--") && equals != std::string_view::npos) {
      node.InitHelpFlag();
      const Flag* flag = node.FindFlag(current.substr(2, equals - 2));
      if (!flag) return {{}, kDirectiveDefault};
      return ValueCandidates(*flag, current.substr(equals + 1), current.substr(0, equals + 1));
    }
    AddFlags(node, current, state, out);
    return out;
  }
  if (state.after_terminator) return out;
  if (node.parent() == &root && node.Name() == "help" && root.FindChild("help") == &node) {
    if (const Command* topic = HelpTopic(root, state.positional)) AddCommands(*topic, current, out);
    return out;
  }
  if (state.positional.empty()) AddCommands(node, current, out);
  return out;
}

std::string FormatCompletions(const Completions& completions, bool descriptions) {
  std::string reply;
  for (const Candidate& candidate : completions.candidates) {
    reply += OneLine(candidate.word);
    std::string description = OneLine(candidate.description);
    if (descriptions && !description.empty()) {
      reply += '\t';
      reply += description;
    }
    reply += '\n';
  }
  reply += ':';
  reply += std::to_string(completions.directive);
  reply += '\n';
  return reply;
}

std::string DirectiveNames(unsigned directive) {
  static constexpr std::pair<unsigned, std::string_view> kNames[] = {
      {kDirectiveNoFiles, "NoFiles"},
      {kDirectiveError, "Error"},
      {kDirectiveDirectories, "Directories"},
  };
  std::string names;
  for (const auto& [bit, name] : kNames) {
    if (!(directive & bit)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names.empty() ? "Default" : names;
}

}  // namespace cli
