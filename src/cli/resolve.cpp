#include "cli/resolve.h"

#include "cli/flag_words.h"
#include "cli/help.h"
#include "cli/quote.h"
#include "cli/suggest.h"
#include "text/controls.h"

namespace cli {
namespace {

// Index of the first word of `args` that stands in a command-word position,
// or npos. Flags that take a value are taken to carry it in the next word.
size_t FirstCandidate(const Command& node, const Args& args) {
  for (const FlagToken& token : ReadFlagWords(node, args, FlagReading::kResolve)) {
    if (token.kind == FlagToken::kTerminator) break;
    const std::string& word = args[token.word];
    // Empty words and "-" are passed over, not treated as the end of the search, so a command name
    // after them is still found.
    if (token.kind == FlagToken::kPositional && !word.empty() && word != "-") return token.word;
  }
  return std::string::npos;
}

std::string InvalidArgument(std::string_view text, const Flag& flag, const std::string& why) {
  std::string name = flag.shorthand.empty() ? "--" + flag.name : "-" + flag.shorthand + ", --" + flag.name;
  return "invalid argument " + Quote(text) + " for " + Quote(name) + " flag: " + why;
}

Error SetFlag(Flag& flag, std::string_view value) {
  // For "--all=maybe" with the shorthand a, the message reads: invalid argument "maybe" for "-a,
  // --all" flag: invalid boolean syntax: "maybe".
  if (auto why = flag.Set(value)) return InvalidArgument(value, flag, *why);
  return std::nullopt;
}

// The error for a flag token that cannot be set, or none.
Error TokenError(const FlagToken& token, std::string_view word) {
  // The group starts at the failing letter, so an unknown x in "-axv" is reported as 'x' in -xv.
  auto at_letter = [&] { return QuoteLetter(token.name[0]) + " in -" + text::EscapeControls(token.group); };
  if (token.kind == FlagToken::kBadSyntax) return "bad flag syntax: " + text::EscapeControls(word);
  if (token.kind == FlagToken::kUnknownFlag) {
    if (token.shorthand) return "unknown shorthand flag: " + at_letter();
    return "unknown flag: --" + text::EscapeControls(token.name);
  }
  if (token.missing_value)
    return "flag needs an argument: " + (token.shorthand ? at_letter() : text::EscapeControls(word));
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
    child->Unfold();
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
  // Tokens are applied in order, so a repeated flag keeps its last value, and flags before a
  // faulty word are already set when the error is returned.
  for (const FlagToken& token : ReadFlagWords(node, words)) {
    if (token.kind == FlagToken::kPositional) positional.push_back(words[token.word]);
    if (Error e = TokenError(token, words[token.word])) return e;
    if (token.kind == FlagToken::kFlag) {
      // "true" is filled in only for a boolean named alone: a text flag without a value was caught
      // by TokenError above, and "--name=" carries an empty value, not a missing one.
      if (Error e = SetFlag(*token.flag, token.value.value_or("true"))) return e;
    }
  }
  return std::nullopt;
}

}  // namespace cli
