// Command nodes and running a command line over a tree of them.
//
// A node has a use text (its first word is the node's name), short and long
// descriptions, an example text, at most one action, ordered children, local
// and persistent flags and a hidden mark. The root owns one start-up hook that
// runs once, just before any action.
//
// Run order of Execute: resolve the command words from the root, parse the
// remaining words against the resolved node's flags (its own, the automatic
// help flag and every ancestor's persistent flags), show help when the help
// flag is set or the node has no action, otherwise run the hook and then the
// action. Errors are reported as "Error: <message>", the node's usage block and
// an empty line on standard error; the caller gets the message back. Control
// characters in a flag's or an action's error message are escaped
// (text/controls.h); an unknown command word is quoted.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "cli/flag.h"

namespace cli {

class Command;

using Args = std::vector<std::string>;
// An error is its message; no value means success.
using Error = base::Error;
// An action that cannot fail.
using Action = std::function<void(Command&, const Args&)>;
// An action that returns an error or nothing.
using ActionE = std::function<Error(Command&, const Args&)>;

// Where the framework writes; defaults to the process's standard streams.
struct Output {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
};

class Command {
 public:
  Command() = default;
  Command(std::string use, std::string short_desc, std::string long_desc = {})
      : use(std::move(use)), short_desc(std::move(short_desc)), long_desc(std::move(long_desc)) {}
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  std::string use;
  std::string short_desc;
  std::string long_desc;
  std::string example;
  std::vector<std::string> aliases;
  bool hidden = false;
  Action run;
  ActionE run_e;
  // The word that named this node in the current run (its name or an alias).
  std::string called_as;
  // Switches flag parsing off: every word after the command path is positional.
  bool disable_flag_parsing = false;
  // Leaves " [flags]" off the use line of the node's usage block.
  bool disable_flags_in_use_line = false;
  // On the root: marks the framework's completion command hidden.
  bool hide_completion_command = false;
  // Checks the positional words before the action runs; nullptr accepts any.
  std::function<Error(Command&, const Args&)> args_check;
  // Makes the rest of the node (texts, flags, children) once a run reaches
  // it: for a hidden node that costs more than its name, which until then
  // is all that lists and suggestions look at. Resolving the command words
  // unfolds every node it passes (Unfold).
  std::function<void(Command&)> unfold;

  // The node's name: its use text up to the first blank.
  std::string_view Name() const;
  // Names of the root and every node down to this one, joined by blanks.
  std::string CommandPath() const;
  bool HasAction() const { return run || run_e; }
  // Not hidden, not the root's help command, and runnable or with an available child.
  bool IsAvailable() const;
  bool HasAvailableChild() const;

  // Attaches a child; the child must outlive this node.
  void AddCommand(Command& child);
  // Attaches a child owned by this node.
  Command& AddOwnedCommand(std::unique_ptr<Command> child);
  // Detaches a child; an owned child stays alive until this node ends.
  void RemoveCommand(const Command& child);
  const std::vector<Command*>& children() const { return children_; }
  Command* parent() const { return parent_; }
  Command& Root();
  // Finds a direct child by exact name or alias, hidden ones included.
  Command* FindChild(std::string_view name) const;
  // Runs `unfold` once, if set.
  void Unfold();

  // Flags accepted on this node only.
  FlagSet& LocalFlags() { return local_; }
  const FlagSet& LocalFlags() const { return local_; }
  // Flags accepted on this node and every node below it.
  FlagSet& PersistentFlags() { return persistent_; }
  const FlagSet& PersistentFlags() const { return persistent_; }
  // Flags inherited from ancestors' persistent sets, nearest ancestor first.
  std::vector<Flag*> InheritedFlags() const;
  // Every flag the node accepts: local, own persistent, then inherited.
  std::vector<Flag*> AllFlags() const;
  // Finds an accepted flag by long name or shorthand, or nullptr.
  Flag* FindFlag(std::string_view name) const;
  Flag* FindShorthand(char letter) const;
  // Adds the automatic help flag ("help", "h") unless the node has one.
  void InitHelpFlag();

  // Registers the start-up hook (root only); it runs once before an action.
  void SetInitHook(std::function<void()> hook) { init_hook_ = std::move(hook); }

 private:
  friend Error ExecuteArgs(Command&, const Args&, const Output&);
  std::vector<Command*> children_;
  std::vector<std::unique_ptr<Command>> owned_;
  Command* parent_ = nullptr;
  FlagSet local_;
  FlagSet persistent_;
  std::function<void()> init_hook_;
};

// Runs the tree rooted at `root` over `args` (the words after the program
// name). Returns the error message of a failed run after the framework has
// reported it; the caller repeats it and chooses the exit status.
[[nodiscard]] Error ExecuteArgs(Command& root, const Args& args, const Output& output);

// The process's standard output and standard error, written unbuffered.
Output StandardOutput();

}  // namespace cli
