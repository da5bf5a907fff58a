#include "cli/completion_script.h"

namespace cli {
namespace {

constexpr std::string_view kFish = R"FISH(# fish completion for @NAME@
#
# Load into the current shell:  @NAME@ completion fish | source
# The candidates come from "@NAME@ @REQUEST@ <words typed so far>".

# Asks the program once per command line; the reply is kept until the line changes.
function __@ID@_request
    set -l line (commandline -cp)
    if set -q __@ID@_line; and test "$__@ID@_line" = "$line"
        return 0
    end
    set -g __@ID@_line $line
    set -g __@ID@_candidates
    set -g __@ID@_directive @ERROR@

    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l program $tokens[1]
    if string match -q -- '~/*' $program
        set program $HOME/(string sub -s 3 -- $program)
    end
    set -l reply ($program @REQUEST@ $tokens[2..-1] "$current" 2>/dev/null)
    or return 0
    # The last line is ":" and the directive; anything else is no reply of ours.
    string match -qr '^:[0-9]+$' -- "$reply[-1]"
    or return 0
    set -g __@ID@_directive (string sub -s 2 -- $reply[-1])
    set -e reply[-1]
    for line in $reply
        test -n "$line"; or continue
        if test @DESC@ -eq 0
            set line (string split -m 1 \t -- $line)[1]
        end
        set -a __@ID@_candidates $line
    end
end

# True when the directive has the bit given.
function __@ID@_directive_has
    test (math "floor($__@ID@_directive / $argv[1]) % 2") -eq 1
end

# True when the reply forbids file names: a set NoFiles, Error or Directories bit
# (directories come as candidates), or any candidate.
function __@ID@_no_files
    __@ID@_request
    set -q __@ID@_candidates[1]; and return 0
    __@ID@_directive_has @NOFILES@; or __@ID@_directive_has @ERROR@; or __@ID@_directive_has @DIRS@
end

# Candidates as "word<tab>description" lines; directory names when asked for.
function __@ID@_candidates
    __@ID@_request
    __@ID@_directive_has @ERROR@; and return 0
    if not set -q __@ID@_candidates[1]; and __@ID@_directive_has @DIRS@
        set -l directories (__fish_complete_directories (commandline -ct))
        if test @DESC@ -eq 0
            set directories (string replace -r -- '\t.*' '' $directories)
        end
        string join \n -- $directories
        return 0
    end
    string join \n -- $__@ID@_candidates
end

complete -c @QNAME@ -e
complete -c @QNAME@ -n __@ID@_no_files -f
complete -c @QNAME@ -a '(__@ID@_candidates)'
)FISH";

}  // namespace

// QuoteFish is required here because fish, unlike POSIX shells, treats a backslash inside single
// quotes as an escape.
std::string FishScript(std::string_view program, bool descriptions) {
  return FillScript(kFish, program, descriptions, QuoteFish);
}

}  // namespace cli
