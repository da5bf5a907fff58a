#include "cli/completion_script.h"

namespace cli {
namespace {

// compinit looks for #compdef on a file's first line, so the text opens right after the delimiter.
// _describe splits a candidate at its first unescaped colon, so colons inside the word are
// escaped: "a:b" with the note "x" is passed as "a\:b:x".
constexpr std::string_view kZsh = R"ZSH(#compdef @NAME@
# zsh completion for @NAME@
#
# Load into the current shell:  source <(@NAME@ completion zsh)
# or save as _@NAME@ in a directory of $fpath before compinit runs.
# The candidates come from "@NAME@ @REQUEST@ <words typed so far>".

_@ID@() {
    local program=${words[1]} reply last line word note
    local -i directive descriptions=@DESC@
    local -a lines candidates
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}

    reply=$("$program" @REQUEST@ "${(@)words[2,CURRENT-1]}" "$PREFIX" 2>/dev/null) || return 1
    lines=("${(@f)reply}")
    # The last line is ":" and the directive; anything else is no reply of ours.
    last=${lines[-1]}
    [[ $last == :<-> ]] || return 1
    directive=${last#:}
    lines=("${(@)lines[1,-2]}")
    (( directive & @ERROR@ )) && return 1

    for line in "${lines[@]}"; do
        [[ -n $line ]] || continue
        word=${line%%$'\t'*}
        note=
        [[ $line == *$'\t'* ]] && note=${line#*$'\t'}
        word=${word//:/\\:}
        if (( descriptions )) && [[ -n $note ]]; then
            candidates+=("$word:$note")
        else
            candidates+=("$word")
        fi
    done

    if (( ${#candidates} )); then
        _describe -t @ID@-candidates '@NAME@ completions' candidates
        return
    fi
    # Nothing to offer: complete directory names or file names unless told not
    # to; in a word "--name=value", only what follows the "=".
    (( directive & @NOFILES@ )) && return 1
    [[ $PREFIX == --*=* ]] && compset -P 1 '*='
    if (( directive & @DIRS@ )); then
        _files -/
    else
        _files
    fi
}

# Autoloaded from $fpath this file is the body of _@ID@: define it and run it.
if [[ ${funcstack[1]-} == _@ID@ ]]; then
    _@ID@ "$@"
else
    compdef _@ID@ @QNAME@
fi
)ZSH";

}  // namespace

std::string ZshScript(std::string_view program, bool descriptions) {
  return FillScript(kZsh, program, descriptions, QuotePosix);
}

}  // namespace cli
