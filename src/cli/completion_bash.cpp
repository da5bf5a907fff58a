#include "cli/completion_script.h"

namespace cli {
namespace {

// The BASH delimiter is needed because the script itself contains a parenthesis followed by a
// double quote, which would end a plain raw string. "$cur" is passed even when empty, since the
// request needs at least one word. Notes go into COMPREPLY only while choices are listed;
// otherwise they would be inserted into the command line. With COLUMNS at 80, max is 79, and a
// longer entry keeps 75 characters plus "...)".
constexpr std::string_view kBash =
    R"BASH(# bash completion for @NAME@                                 -*- shell-script -*-
#
# Load into the current shell:  source <(@NAME@ completion bash)
# The candidates come from "@NAME@ @REQUEST@ <words typed so far>".

__@ID@_complete() {
    COMPREPLY=()
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
        # bash-completion: keep "--flag=value" and "a:b" together as one word.
        _get_comp_words_by_ref -n =: cur words cword
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local program=${words[0]}
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    local reply
    reply=$("$program" @REQUEST@ "${words[@]:1:cword-1}" "$cur" 2>/dev/null) || return 0

    # The last line is ":" and the directive; anything else is no reply of ours.
    local last=${reply##*$'\n'}
    [[ $last =~ ^:([0-9]+)$ ]] || return 0
    local directive=${BASH_REMATCH[1]}
    if [[ $reply == *$'\n'* ]]; then reply=${reply%$'\n'*}; else reply=; fi
    (( directive & @ERROR@ )) && return 0

    local -a names=() notes=()
    local line
    while IFS= read -r line; do
        [[ -n $line ]] || continue
        names+=("${line%%$'\t'*}")
        if [[ $line == *$'\t'* ]]; then notes+=("${line#*$'\t'}"); else notes+=(""); fi
    done <<<"$reply"

    if (( ${#names[@]} == 0 )); then
        # Nothing to offer: let readline complete directory names or file names,
        # unless told not to.
        if (( directive & @DIRS@ )); then
            compopt -o dirnames 2>/dev/null
        elif (( ! (directive & @NOFILES@) )); then
            compopt -o default 2>/dev/null
        fi
        return 0
    fi
    # A value typed as "--name=value": readline replaces only what follows the last "=".
    if [[ $cur == --*=* && $COMP_WORDBREAKS == *=* ]]; then
        local head=${cur%"${cur##*=}"}
        names=("${names[@]#"$head"}")
    fi

    local descriptions=@DESC@
    if (( descriptions && ${#names[@]} > 1 )) && [[ ${COMP_TYPE-} == 63 ]]; then
        # Listing the choices (second tab): show each with its description.
        local width=0 name i entry max=$(( ${COLUMNS:-80} - 1 ))
        for name in "${names[@]}"; do (( ${#name} > width )) && width=${#name}; done
        for i in "${!names[@]}"; do
            entry=${names[i]}
            if [[ -n ${notes[i]} ]]; then
                printf -v entry '%-*s  (%s)' "$width" "${names[i]}" "${notes[i]}"
                (( ${#entry} > max && max > width + 6 )) && entry="${entry:0:max-4}...)"
            fi
            COMPREPLY+=("$entry")
        done
    else
        COMPREPLY=("${names[@]}")
    fi
    if declare -F __ltrim_colon_completions >/dev/null 2>&1; then
        __ltrim_colon_completions "$cur"
    fi
    return 0
}

complete -F __@ID@_complete @QNAME@
)BASH";

}  // namespace

// For "my-app" the last script line becomes: complete -F __my_app_complete 'my-app'. The function
// needs the identifier form, while the registration needs the real name.
std::string BashScript(std::string_view program, bool descriptions) {
  return FillScript(kBash, program, descriptions, QuotePosix);
}

}  // namespace cli
