// Reading flag words: the one reader of the command line's flag grammar.
//
// Given a node and the words after the command path, it tells word by word
// what each is: a positional word, the terminator "--" (every later word is
// positional), a flag with its value, an unknown flag or a word of bad
// syntax. The grammar:
//   --name          a boolean flag set to true, or a text flag taking the
//                   next word as its value, whatever that word looks like
//   --name=value    the flag with that value (possibly empty)
//   -xyz            shorthands letter by letter: a letter followed by "="
//                   takes the rest of the group; a boolean letter is set to
//                   true and the next letter follows; a text letter takes the
//                   rest of the group, or, when it is the last, the next word
//   ---x, --=x      bad syntax
//   "", "-", other  positional words
// Flags are looked up among those the node accepts (its own and its
// ancestors' persistent ones). Nothing is set; the tokens say what to set.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace cli {

enum class FlagReading {
  // The node's flags are all there are: an unknown flag is a token of its own
  // and takes no value.
  kParse,
  // The command path is not resolved yet, so a flag the node does not know
  // may belong to a node below. A word "--name" or "-x" without "=" that is
  // not a boolean flag the node knows takes the next word as its value; a
  // group of two or more letters never takes the next word.
  kResolve,
};

struct FlagToken {
  enum Kind { kPositional, kTerminator, kFlag, kUnknownFlag, kBadSyntax };
  Kind kind = kPositional;
  size_t word = 0;         // index of the word the token comes from
  Flag* flag = nullptr;    // kFlag: the flag named
  std::string_view name;   // kFlag, kUnknownFlag: the long name, or the shorthand letter
  bool shorthand = false;  // named by a shorthand letter
  std::string_view group;  // shorthand: the rest of the group from its letter
  // The value: after "=", the rest of a group or the next word; none for a
  // boolean flag set to true by its name alone.
  std::optional<std::string_view> value;
  bool missing_value = false;  // kFlag: a text flag with no word left for its value
};

// The tokens of `words` for `node`, in order; views point into `words`.
std::vector<FlagToken> ReadFlagWords(const Command& node, const Args& words, FlagReading reading = FlagReading::kParse);

}  // namespace cli
