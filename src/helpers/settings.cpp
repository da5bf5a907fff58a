#include "helpers/settings.h"

#include "helpers/trace.h"

#include <string>
#include <utility>

namespace helpers {

namespace {

// Sets what completion offers for the flag's value from the catalogue's entry
// under its long name; without one it stays file names.
void SetValueCompletion(cli::Flag& flag) {
  for (const models::FlagValues& values : models::FlagValueCompletions) {
    if (values.Name != flag.name) continue;
    switch (values.Kind) {
      case models::ValueKind::Files: flag.completion = {cli::ValueCompletion::kFiles, {}}; break;
      case models::ValueKind::Directories: flag.completion = {cli::ValueCompletion::kDirectories, {}}; break;
      case models::ValueKind::Nothing: flag.completion = {cli::ValueCompletion::kNothing, {}}; break;
      case models::ValueKind::Words:
        flag.completion = {cli::ValueCompletion::kWords, {values.Words.begin(), values.Words.end()}};
        break;
    }
    return;
  }
}

}  // namespace

void AddSubCommands(cli::Command& parentCmd, std::span<cli::Command* const> subCommands) {
  for (cli::Command* child : subCommands) parentCmd.AddCommand(*child);
}

void AddFlags(cli::Command& cmd, models::FlagTable flags) {
  for (const models::Flag& flag : flags) {
    SetValueCompletion(cmd.LocalFlags().AddText(std::string(flag.Name), std::string(flag.Short),
                                                std::string(flag.Value), std::string(flag.Usage)));
  }
}

config::Registry& Settings() {
  static config::Registry registry;
  return registry;
}

cli::Error BindAndCheckFlags(cli::Command& cmd, std::span<const std::string_view> requiredFlags) {
  for (const cli::Flag* flag : cmd.AllFlags()) {
    // The registry receives addresses, not texts, so a value set after binding is still seen, and
    // the command has to outlive later lookups.
    Settings().BindFlag(flag->name, {&flag->value, &flag->default_value, &flag->changed});
  }
  // Tracing comes before the check, so the options are recorded even when a required one is
  // missing.
  if (Trace* trace = ActiveTrace()) trace->Options(Settings(), requiredFlags);
  return CheckRequiredFlags(requiredFlags);
}

cli::Error CheckRequiredFlags(std::span<const std::string_view> flags) {
  for (std::string_view key : flags) {
    // Only an empty text counts as missing; a single space passes.
    if (Settings().GetString(key).empty()) return "'" + std::string(key) + "' flag value required.";
  }
  return std::nullopt;
}

json::Value GenerateCommandResultData(const std::vector<std::string>& query,
                                      std::span<const std::string_view> optionKeys, json::Value resultMap,
                                      std::string_view status) {
  json::Value options = json::Value::Object();
  // A key listed twice still gives one member.
  for (std::string_view key : optionKeys) options.Set(key, Settings().GetString(key));
  json::Value path = json::Value::Array();
  for (const std::string& word : query) path.push_back(word);

  json::Value command = json::Value::Object();
  command.Set("options", std::move(options));
  command.Set("query", std::move(path));
  json::Value result = json::Value::Object();
  result.Set("body", std::move(resultMap));
  result.Set("status", status);
  json::Value envelope = json::Value::Object();
  envelope.Set("command", std::move(command));
  envelope.Set("result", std::move(result));
  return envelope;
}

}  // namespace helpers
