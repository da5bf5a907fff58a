/*
 * Finds the child commands a mistyped word may have meant and words the hint for them.
 * SuggestionText formats what SuggestionsFor picks, and that falls back on EditDistance when the
 * word is not a prefix of the name.
 */
#include "cli/suggest.h"

#include <algorithm>
#include <numeric>

#include "text/ascii.h"

namespace cli {
size_t EditDistance(std::string_view a, std::string_view b) {
  // The distance is symmetric, so the shorter word can go in b, which keeps the single row small.
  if (a.size() < b.size()) std::swap(a, b);
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's entry for j - 1, which the row has already overwritten when the
    // substitution cost needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> SuggestionsFor(const Command& node, std::string_view word) {
  std::string typed = text::LowerAscii(word);
  std::vector<std::string> out;
  for (const Command* child : node.children()) {
    if (!child->IsAvailable()) continue;
    std::string name = text::LowerAscii(child->Name());
    // An empty word is a prefix of every name, so it suggests all available children.
    if (name.starts_with(typed) || EditDistance(typed, name) <= 2) {
      out.emplace_back(child->Name());
    }
  }
  return out;
}

std::string SuggestionText(const Command& node, std::string_view word) {
  std::vector<std::string> names = SuggestionsFor(node, word);
  if (names.empty()) return {};
  std::string text = "\n\nDid you mean this?\n";
  for (const std::string& name : names) text += "\t" + name + "\n";
  return text;
}

}  // namespace cli
