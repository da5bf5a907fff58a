#include "commands/root.h"

#include "helpers/request_policy.h"
#include "helpers/settings.h"
#include "helpers/trace.h"
#include "models/agent.h"
#include "os/environment.h"
#include "os/exit.h"

namespace commands {

std::string cfgFile;
bool silent = false;

cli::Command rootCmd{"zelk", "zelk: An Ulvenor CLI application",
                     "zelk: An Ulvenor CLI application supporting cross-platform CI/CD tooling"};

void initConfig() {
  const os::EnvLookup env = os::ProcessEnvironment();
  helpers::StartTrace(env);
  helpers::StartRequestPolicy(env);
  config::Registry& settings = helpers::Settings();
  if (!cfgFile.empty()) {
    settings.SetConfigFile(cfgFile);
  } else {
    const char* home = env("HOME");
    if (home == nullptr || *home == '\0') {
      cli::StandardOutput().err("Error: $HOME is not defined\n");
      os::Exit(1);
    }
    settings.AddConfigPath(home);
    settings.SetConfigType("yaml");
    settings.SetConfigName(".zelk");
  }
  settings.AutomaticEnv();
  // A missing, unreadable or invalid file only means that no file values apply.
  base::Error readError = settings.ReadInConfig();
  if (helpers::Trace* trace = helpers::ActiveTrace()) trace->Configuration(settings, readError, !cfgFile.empty());
}

void InitRoot() {
  // An empty action still counts as one, whereas a node without an action prints its usage.
  rootCmd.run = [](cli::Command&, const cli::Args&) {};
  rootCmd.SetInitHook(initConfig);
  rootCmd.hide_completion_command = true;
  // The flag writes through this pointer, which is how initConfig sees the path.
  rootCmd.PersistentFlags().AddText("config", "c", "", "config file (default is $HOME/.zelk.yaml)", &cfgFile);
  rootCmd.PersistentFlags().AddBool("silent", "s", false, "silence standard output", &silent);
}

void Execute(int argc, char** argv) {
  models::FormUserAgentHttpHeader();
  InitCreate();
  InitRead();
  InitRoot();
  InitRun();
  InitVersion();

  cli::Args args(argv + (argc > 0 ? 1 : 0), argv + argc);
  cli::Error error = cli::ExecuteArgs(rootCmd, args, cli::StandardOutput());
  if (error) {
    cli::StandardOutput().err(*error + "\n");
    os::Exit(1);
  }
}

}  // namespace commands
