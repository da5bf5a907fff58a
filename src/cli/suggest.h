// Suggestions for a mistyped command word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace cli {

// Levenshtein distance over bytes: insertion, deletion and substitution cost 1.
size_t EditDistance(std::string_view a, std::string_view b);

// Names of the available children of `node`, in attachment order, whose
// lower-cased name is within distance 2 of the lower-cased word or starts with it.
std::vector<std::string> SuggestionsFor(const Command& node, std::string_view word);

// "\n\nDid you mean this?\n" and "\t<name>\n" per suggestion, or "" for none.
std::string SuggestionText(const Command& node, std::string_view word);

}  // namespace cli
