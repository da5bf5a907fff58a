// A small tree for the framework's tests: app > {get > {item, secret-operation
// (hidden)}, remove}, writing to `out` and `err` through `output`.
#pragma once

#include <string>

#include "cli/command.h"

namespace cli::testing {

struct Tree {
  Command root{"app", "An app", "An app for tests"};
  Command get{"get", "Get things"};
  Command item{"item", "Get an item"};
  Command hidden{"secret-operation", "Not listed"};
  Command remove{"remove [name]", "Remove a thing"};
  std::string config;
  bool verbose = false;
  std::string ran;  // name of the action that ran
  Args positional;  // words the action received
  int hook_calls = 0;
  std::string out, err;
  Output output{[this](std::string_view s) { out += s; }, [this](std::string_view s) { err += s; }};

  Tree() {
    root.run = [this](Command&, const Args& a) { ran = "app", positional = a; };
    item.run_e = [this](Command&, const Args& a) -> Error {
      ran = "item", positional = a;
      return std::nullopt;
    };
    hidden.run = [this](Command&, const Args&) { ran = "hidden"; };
    hidden.hidden = true;
    remove.run_e = [](Command&, const Args&) -> Error { return "remove failed"; };
    root.AddCommand(get);
    root.AddCommand(remove);
    get.AddCommand(item);
    get.AddCommand(hidden);
    root.PersistentFlags().AddText("config", "c", "", "config file", &config);
    root.PersistentFlags().AddBool("verbose", "v", false, "talk more", &verbose);
    item.LocalFlags().AddText("name", "n", "", "item name");
    item.LocalFlags().AddText("format", "", "json", "output format");
    item.LocalFlags().AddBool("all", "a", false, "every item");
    root.SetInitHook([this] { ++hook_calls; });
  }

  // Runs the tree over the words, capturing both streams in `out` and `err`.
  Error Run(const Args& args) { return ExecuteArgs(root, args, output); }
};

}  // namespace cli::testing
