// zelk's command tree: the nodes, the persistent option values, the start-up
// hook and the entry point that runs one command line.
#pragma once

#include <string>

#include "cli/command.h"

namespace commands {

// Value of --config/-c: the configuration file to read instead of searching.
extern std::string cfgFile;
// Value of --silent/-s: print no result envelope.
extern bool silent;

extern cli::Command rootCmd;
extern cli::Command createCmd;
extern cli::Command createDownloadCmd;
extern cli::Command readCmd;
extern cli::Command readDetailsCmd;
extern cli::Command readFilesCmd;
extern cli::Command readModelsCmd;
extern cli::Command runCmd;
extern cli::Command runFilterCmd;
extern cli::Command versionCmd;
extern cli::Command versionApiCmd;
extern cli::Command versionCliCmd;

// Start-up steps of each group, run in this order by Execute before any
// argument is looked at.
void InitCreate();
void InitRead();
void InitRoot();
void InitRun();
void InitVersion();

// The start-up hook: chooses and reads the configuration file and switches
// environment lookup on. Runs once, before any action.
void initConfig();

// Assembles the tree and runs it over the process arguments. On failure it
// repeats the error message on standard error and exits with status 1.
void Execute(int argc, char** argv);

}  // namespace commands
