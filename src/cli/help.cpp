/*
 * Builds help screens from the command tree as plain text. HelpText puts the description before
 * UsageText, which assembles its sections in a fixed order and leaves out the empty ones. Flag
 * sections go through FlagUsages, which sorts and aligns each list on its own, so local and global
 * flags may have different column widths. Nothing in the tree is changed.
 */
#include "cli/help.h"

#include <algorithm>

#include "cli/quote.h"
#include "text/ascii.h"

namespace cli {
namespace {

// Smallest width of the name column in the command list, so short names still line up at a steady
// distance.
constexpr size_t kMinNameWidth = 11;

std::string TrimRight(std::string_view text) { return std::string(text::TrimEnd(text, " \t\n\r\v\f")); }

std::string UseLine(const Command& node) {
  std::string line = node.parent() ? node.parent()->CommandPath() + " " + node.use : node.use;
  // The marker is added only when the node accepts flags and its use text does not already place
  // "[flags]" itself.
  if (!node.disable_flags_in_use_line && !node.AllFlags().empty() && node.use.find("[flags]") == std::string::npos) {
    line += " [flags]";
  }
  return line;
}

std::vector<Flag*> LocalAndOwnFlags(const Command& node) {
  std::vector<Flag*> flags;
  for (const auto& f : node.LocalFlags().flags()) flags.push_back(f.get());
  for (const auto& f : node.PersistentFlags().flags()) flags.push_back(f.get());
  return flags;
}

size_t NameWidth(const Command& node) {
  size_t width = kMinNameWidth;
  // Hidden children count too, so the column can be wider than the names listed need.
  for (const Command* child : node.children()) width = std::max(width, child->Name().size());
  return width;
}

}  // namespace

std::string FlagUsages(std::vector<Flag*> flags) {
  // The list was passed by value, so sorting leaves the caller's order alone.
  std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  std::vector<std::string> lefts;
  size_t longest = 0;
  for (const Flag* flag : flags) {
    // Six blanks stand in for "  -x, ", so long names line up with or without a shorthand.
    std::string left = flag->shorthand.empty() ? "      --" + flag->name
                                               : "  -" + flag->shorthand + ", --" + flag->name;
    if (flag->type == FlagType::kText) left += " string";
    longest = std::max(longest, left.size());
    lefts.push_back(std::move(left));
  }
  std::string out;
  for (size_t i = 0; i < flags.size(); ++i) {
    const Flag& flag = *flags[i];
    out += lefts[i];
    // Pads to the longest left part plus three: beside "  -c, --config string" (21 characters), "
    // -a, --all" (11) gets 21 - 11 + 3 = 13 blanks.
    out.append(longest - lefts[i].size() + 3, ' ');
    out += flag.usage;
    // Text defaults are quoted, as in (default "json"); a boolean one appears as (default true),
    // and false or empty defaults are left out.
    if (flag.HasNonZeroDefault()) {
      out += " (default " + (flag.type == FlagType::kText ? Quote(flag.default_value) : flag.default_value) + ")";
    }
    out += '\n';
  }
  // Drops the last line break, so UsageText can put its own separators after the list.
  return TrimRight(out);
}

std::string UsageText(const Command& node) {
  std::string out = "Usage:";
  if (node.HasAction()) out += "\n  " + UseLine(node);
  bool has_children = node.HasAvailableChild();
  if (has_children) out += "\n  " + node.CommandPath() + " [command]";
  if (!node.aliases.empty()) {
    out += "\n\nAliases:\n  " + std::string(node.Name());
    for (const std::string& alias : node.aliases) out += ", " + alias;
  }
  if (!node.example.empty()) out += "\n\nExamples:\n" + node.example;
  if (has_children) {
    std::vector<const Command*> children(node.children().begin(), node.children().end());
    // Sorts a copy of the pointers, and children with equal names keep their order in the tree.
    std::stable_sort(children.begin(), children.end(),
                     [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
    size_t width = NameWidth(node);
    out += "\n\nAvailable Commands:";
    for (const Command* child : children) {
      // The help command is listed even when it does not count as available.
      if (!child->IsAvailable() && child->Name() != "help") continue;
      std::string name(child->Name());
      name.resize(std::max(width, name.size()), ' ');
      out += "\n  " + name + " " + child->short_desc;
    }
  }
  // Covers both the flags for this node alone and those it passes down; the order does not matter,
  // since FlagUsages sorts them.
  std::vector<Flag*> local = LocalAndOwnFlags(node);
  if (!local.empty()) out += "\n\nFlags:\n" + FlagUsages(local);
  std::vector<Flag*> inherited = node.InheritedFlags();
  if (!inherited.empty()) out += "\n\nGlobal Flags:\n" + FlagUsages(inherited);
  if (has_children) {
    out += "\n\nUse \"" + node.CommandPath() + " [command] --help\" for more information about a command.";
  }
  out += '\n';
  return out;
}

std::string HelpText(const Command& node) {
  // The short text stands in only when the long one is empty; a long text of nothing but white
  // space gives no headline at all.
  std::string headline = TrimRight(node.long_desc.empty() ? node.short_desc : node.long_desc);
  std::string out;
  if (!headline.empty()) out = headline + "\n\n";
  // Hidden children count here, so a group with nothing to list still gets a usage block. A node
  // with neither action nor children shows its headline alone.
  if (node.HasAction() || !node.children().empty()) out += UsageText(node);
  return out;
}

}  // namespace cli
