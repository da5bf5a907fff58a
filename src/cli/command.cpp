/*
 * Links commands into a tree and answers questions by walking it: up through parent_ for paths,
 * the root and inherited flags, down through children_ for names and availability. Both flag
 * lookups scan the list AllFlags builds, so its order decides which flag wins. children_ holds
 * plain pointers; owned_ keeps alive the nodes handed over through AddOwnedCommand.
 */
#include "cli/command.h"

#include <unistd.h>

#include <algorithm>

#include "os/write.h"

namespace cli {

std::string_view Command::Name() const {
  std::string_view u = use;
  // Without a blank, find gives npos and substr keeps the whole text; "get [name]" gives "get".
  // The view points into `use`, so changing `use` invalidates it.
  return u.substr(0, u.find(' '));
}

std::string Command::CommandPath() const {
  if (!parent_) return std::string(Name());
  return parent_->CommandPath() + " " + std::string(Name());
}

bool Command::IsAvailable() const {
  if (hidden) return false;
  // Applies only directly below the root: a "help" node deeper down is judged like any other.
  if (parent_ && !parent_->parent_ && Name() == "help") return false;
  return HasAction() || HasAvailableChild();
}

bool Command::HasAvailableChild() const {
  return std::any_of(children_.begin(), children_.end(), [](const Command* c) { return c->IsAvailable(); });
}

void Command::AddCommand(Command& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

Command& Command::AddOwnedCommand(std::unique_ptr<Command> child) {
  owned_.push_back(std::move(child));
  AddCommand(*owned_.back());
  return *owned_.back();
}

void Command::RemoveCommand(const Command& child) { std::erase(children_, &child); }

Command& Command::Root() {
  Command* node = this;
  while (node->parent_) node = node->parent_;
  return *node;
}

Command* Command::FindChild(std::string_view name) const {
  for (Command* child : children_) {
    if (child->Name() == name) return child;
    if (std::find(child->aliases.begin(), child->aliases.end(), name) != child->aliases.end()) {
      return child;
    }
  }
  return nullptr;
}

void Command::Unfold() {
  if (!unfold) return;
  // Moved out and cleared before the call, so a nested Unfold returns at once and `make` may
  // assign to `unfold` without destroying the function that is running.
  std::function<void(Command&)> make = std::move(unfold);
  unfold = nullptr;
  make(*this);
}

std::vector<Flag*> Command::InheritedFlags() const {
  std::vector<Flag*> flags;
  for (const Command* node = parent_; node; node = node->parent_) {
    for (const auto& flag : node->persistent_.flags()) flags.push_back(flag.get());
  }
  return flags;
}

std::vector<Flag*> Command::AllFlags() const {
  std::vector<Flag*> flags;
  for (const auto& flag : local_.flags()) flags.push_back(flag.get());
  for (const auto& flag : persistent_.flags()) flags.push_back(flag.get());
  // Inherited flags come last, so a node's own flag shadows an ancestor's of the same name.
  for (Flag* flag : InheritedFlags()) flags.push_back(flag);
  return flags;
}

Flag* Command::FindFlag(std::string_view name) const {
  for (Flag* flag : AllFlags()) {
    if (flag->name == name) return flag;
  }
  return nullptr;
}

Flag* Command::FindShorthand(char letter) const {
  for (Flag* flag : AllFlags()) {
    if (flag->shorthand.size() == 1 && flag->shorthand[0] == letter) return flag;
  }
  return nullptr;
}

void Command::InitHelpFlag() {
  if (FindFlag("help")) return;
  std::string usage = "help for " + std::string(Name());
  // An 'h' already taken, even by an ancestor's persistent flag, leaves help with its long name
  // only.
  local_.AddBool("help", FindShorthand('h') ? "" : "h", false, std::move(usage));
}

Output StandardOutput() {
  // A closed or failing stream is not our failure to report.
  auto writer = [](int fd) { return [fd](std::string_view bytes) { (void)os::WriteAll(fd, bytes); }; };
  return Output{writer(STDOUT_FILENO), writer(STDERR_FILENO)};
}

}  // namespace cli
