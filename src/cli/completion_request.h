// Completion requests: the candidates for the word under the cursor of a
// partly typed command line, and the reply that the shell scripts read.
//
// Reply: one line per candidate, the candidate alone or followed by a tab and
// a one-line description, then a line of ":" and the directive number. The
// directive is a set of bits telling the shell what to do besides offering
// the candidates; 0 means "nothing special": when there is no candidate the
// shell may complete file names itself. A candidate for a value typed as
// "--name=value" is the whole word, "--name=" included.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

enum CompletionDirective : unsigned {
  kDirectiveDefault = 0,
  kDirectiveNoFiles = 1,      // never fall back to the shell's file-name completion
  kDirectiveError = 2,        // the words typed so far cannot be completed: offer nothing
  kDirectiveDirectories = 4,  // no candidates: the shell completes directory names only
};

struct Candidate {
  std::string word;
  std::string description;
};

struct Completions {
  std::vector<Candidate> candidates;
  unsigned directive = kDirectiveNoFiles;
};

// Candidates for the last of `words` (possibly empty), given the words before
// it, for the tree rooted at `root`: child command names, flag names after a
// leading "-", and for the value of a text flag what its `completion` says
// (file names are left to the shell). Hidden nodes are never offered.
Completions Complete(Command& root, const Args& words);

// The reply text; descriptions are left out when `descriptions` is false.
std::string FormatCompletions(const Completions& completions, bool descriptions);

// The names of the directive's bits joined by ", ", or "Default" for none.
std::string DirectiveNames(unsigned directive);

}  // namespace cli
