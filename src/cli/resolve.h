// Reading a command line: resolving the command words from the root down,
// then parsing the remaining words against the resolved node's flags.
#pragma once

#include "cli/command.h"

namespace cli {

struct Resolution {
  Command* node = nullptr;  // the deepest node named by the command words
  Args rest;                // the words left after removing the command words
  Error error;              // "unknown command ..." when the root is left with a word
};

// Walks down from `root` along the command words of `args`, skipping flags and
// the values of flags that take one. Only the root rejects a left-over word.
Resolution Resolve(Command& root, const Args& args);

// Parses `words` against the flags `node` accepts, setting them; the words
// that are not flags or flag values go to `positional`. Stops at the first error.
[[nodiscard]] Error ParseFlags(Command& node, const Args& words, Args& positional);

}  // namespace cli
