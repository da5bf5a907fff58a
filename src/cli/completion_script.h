// Shell completion scripts for bash, zsh, fish and PowerShell.
//
// Every script registers a completion function for the program's name. The
// function runs the program again as `<program> <request word> <words...>`:
// the words typed after the program name up to the cursor, the last one being
// the (possibly empty) word under the cursor. It offers the candidates of the
// reply (see completion_request.h), with their descriptions unless the script
// was generated without them, and obeys the directive.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Script for bash, best with the bash-completion package loaded.
std::string BashScript(std::string_view program, bool descriptions);

// Script for zsh: sourced, or autoloaded from a file named _<program> in $fpath.
std::string ZshScript(std::string_view program, bool descriptions);

// Script for fish: sourced, or autoloaded from completions/<program>.fish.
std::string FishScript(std::string_view program, bool descriptions);

// Script for PowerShell, a native argument completer.
std::string PowerShellScript(std::string_view program, bool descriptions);

// Fills a script template. Placeholders: @NAME@ the program name as is;
// @QNAME@ the name quoted by `quote`; @ID@ the name with every character other
// than ASCII letters, digits and "_" turned into "_"; @REQUEST@ the request word
// (the no-descriptions alias when `descriptions` is false); @DESC@ 1 or 0;
// @NOFILES@, @ERROR@ and @DIRS@ the directive bits.
std::string FillScript(std::string_view script, std::string_view program, bool descriptions,
                       std::string (*quote)(std::string_view));

// 'text' for POSIX shells and zsh ('\'' for a quote inside).
std::string QuotePosix(std::string_view text);
// 'text' for fish (\' and \\ inside).
std::string QuoteFish(std::string_view text);
// 'text' for PowerShell ('' inside).
std::string QuotePowerShell(std::string_view text);

}  // namespace cli
