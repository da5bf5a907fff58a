"""Shell completion: the completion commands, their scripts loaded into real shells, and
completion requests."""
import os
import pty
import re
import select
import shutil
import subprocess
import textwrap
import time

import pytest

from conftest import GLOBAL_FLAGS, WRAPPER, ZELK, run_zelk

COMPLETION_HELP = (
    b"Generate the autocompletion script for zelk for the specified shell.\n"
    b"See each sub-command's help for details on how to use the generated script.\n"
    b"\n"
    b"Usage:\n"
    b"  zelk completion [command]\n"
    b"\n"
    b"Available Commands:\n"
    b"  bash        Generate the autocompletion script for bash\n"
    b"  fish        Generate the autocompletion script for fish\n"
    b"  powershell  Generate the autocompletion script for powershell\n"
    b"  zsh         Generate the autocompletion script for zsh\n"
    b"\n"
    b"Flags:\n"
    b"  -h, --help   help for completion\n"
    b"\n" + GLOBAL_FLAGS + b"\n"
    b'Use "zelk completion [command] --help" for more information about a command.\n'
)

SHELLS = ["bash", "zsh", "fish", "powershell"]


def shell_usage(shell):
    # Only bash leaves " [flags]" off its use line.
    flags = b"" if shell == "bash" else b" [flags]"
    return (
        b"Usage:\n"
        b"  zelk completion " + shell.encode() + flags + b"\n"
        b"\n"
        b"Flags:\n"
        b"  -h, --help              help for " + shell.encode() + b"\n"
        b"      --no-descriptions   disable completion descriptions\n"
        b"\n" + GLOBAL_FLAGS
    )


# ---------------------------------------------------------------------------
# The commands, their texts, streams and statuses.

@pytest.mark.parametrize("args", [["completion"], ["completion", "bogus"], ["completion", "--help"],
                                  ["help", "completion"]])
def test_completion_alone_shows_its_help(zelk, args):
    r = zelk(*args)
    assert (r.status, r.out, r.err) == (0, COMPLETION_HELP, b"")


@pytest.mark.parametrize("shell", SHELLS)
def test_shell_command_rejects_a_word(zelk, shell):
    message = f'unknown command "extra" for "zelk completion {shell}"'.encode()
    r = zelk("completion", shell, "extra", "more")
    assert (r.status, r.out) == (1, b"")
    assert r.err == b"Error: " + message + b"\n" + shell_usage(shell) + b"\n" + message + b"\n"


@pytest.mark.parametrize("shell", SHELLS)
def test_shell_command_help(zelk, shell):
    r = zelk("completion", shell, "--help")
    assert (r.status, r.err) == (0, b"")
    headline, _, rest = r.out.partition(b"\n\n")
    assert headline == f"Generate the autocompletion script for zelk for the {shell} shell.".encode()
    assert r.out.endswith(b"\n\n" + shell_usage(shell))
    # The long help tells how to load the script now and in every new shell.
    assert b"current shell" in rest and b"every new shell" in rest
    assert f"zelk completion {shell}".encode() in rest


def test_request_needs_a_word(zelk):
    message = b"requires at least 1 arg(s), only received 0"
    r = zelk("__complete")
    assert (r.status, r.out) == (1, b"")
    assert r.err == (
        b"Error: " + message + b"\n"
        b"Usage:\n"
        b"  zelk __complete [command-line] [flags]\n"
        b"\n"
        b"Aliases:\n"
        b"  __complete, __completeNoDesc\n"
        b"\n"
        b"Flags:\n"
        b"  -h, --help   help for __complete\n"
        b"\n" + GLOBAL_FLAGS + b"\n" + message + b"\n")


@pytest.mark.parametrize("args", [["completion", "bash"], ["completion", "fish", "--no-descriptions"],
                                  ["__complete", "r"], ["__completeNoDesc", ""]])
def test_completion_actions_run_after_the_start_up_hook(args):
    # Without HOME the hook fails the same way for every node with an action.
    root = run_zelk()
    r = run_zelk(*args)
    if root.status == 0:
        assert r.status == 0 and r.out
    else:
        assert (r.status, r.out, r.err) == (root.status, b"", root.err)


def test_completion_is_in_no_list_and_no_suggestion(zelk):
    for args in (["--help"], ["help"], ["read", "--help"]):
        assert b"completion" not in zelk(*args).out
    r = zelk("comp")
    assert r.status == 1
    assert r.err == (b'Error: unknown command "comp" for "zelk"\n'
                     b"Run 'zelk --help' for usage.\n"
                     b'unknown command "comp" for "zelk"\n')
    assert b"completion" not in zelk("__complete", "").out
    assert b"completion" not in zelk("__complete", "help", "").out


# ---------------------------------------------------------------------------
# The completion protocol.

ROOT_WORDS = (b"create\tCreate local machine resources (download)\n"
              b"help\tHelp about any command\n"
              b"read\tQuery information from Ulvenor (details, files, models)\n"
              b"run\tActivate runner on Ulvenor (filter)\n"
              b"version\tPrint version information (api, cli)\n")


@pytest.mark.parametrize("words,reply,directive", [
    ([""], ROOT_WORDS + b":1\n", b"NoFiles"),
    (["r"], b"read\tQuery information from Ulvenor (details, files, models)\n"
            b"run\tActivate runner on Ulvenor (filter)\n:1\n", b"NoFiles"),
    (["-s", "--config", "my.yaml", "ver"], b"version\tPrint version information (api, cli)\n:1\n",
     b"NoFiles"),
    (["version", ""], b"api\tVersion of Ulvenor API\ncli\tVersion of cli on local machine\n:1\n",
     b"NoFiles"),
    (["read", "details", "--"],
     b"--config\tconfig file (default is $HOME/.zelk.yaml)\n--help\thelp for details\n"
     b"--remote-path\t<remote-file-path>\n--silent\tsilence standard output\n:1\n", b"NoFiles"),
    (["read", "details", "-p", "/1/2", "--"],
     b"--config\tconfig file (default is $HOME/.zelk.yaml)\n--help\thelp for details\n"
     b"--silent\tsilence standard output\n:1\n", b"NoFiles"),
    # Flag values: a remote path or a filter names nothing on the local disk, a
    # configuration file is a file name, a local path a directory name.
    (["read", "details", "--remote-path", ""], b":1\n", b"NoFiles"),
    (["read", "details", "-sp", "/2"], b":1\n", b"NoFiles"),
    (["create", "download", "--remote-path=/1"], b":1\n", b"NoFiles"),
    (["run", "filter", "-f", ""], b":1\n", b"NoFiles"),
    (["--config", ""], b":0\n", b"Default"),
    (["read", "models", "-c", "x"], b":0\n", b"Default"),
    (["create", "download", "-l", ""], b":4\n", b"Directories"),
    (["create", "download", "-p", "/1/2", "--local-path=s"], b":4\n", b"Directories"),
    # The catalogues of read models, also after "=".
    (["read", "models", "-t", ""], b"categories\ncompotypes\npresets\n:1\n", b"NoFiles"),
    (["read", "models", "-st", "c"], b"categories\ncompotypes\n:1\n", b"NoFiles"),
    (["read", "models", "--remote-type=p"], b"--remote-type=presets\n:1\n", b"NoFiles"),
    (["read", "models", "-t", "x"], b":1\n", b"NoFiles"),
    (["read", "details", ""], b":1\n", b"NoFiles"),
    (["completion", "f"], b"fish\tGenerate the autocompletion script for fish\n:1\n", b"NoFiles"),
    (["bogus", ""], b":2\n", b"Error"),
])
def test_request_reply(zelk, words, reply, directive):
    r = zelk("__complete", *words)
    assert (r.status, r.out, r.err) == (
        0, reply, b"Completion ended with directive: " + directive + b"\n")


def test_each_offered_remote_type_names_a_catalogue(zelk, service):
    r = zelk("__completeNoDesc", "read", "models", "-t", "")
    offered = r.out.decode().splitlines()[:-1]
    assert offered
    for word in offered:
        before = len(service.paths)
        assert zelk("read", "models", "-t", word, env=service.env()).status == 0
        # A word the command knows is sent to its own endpoint, not to the bare base address.
        assert service.paths[before:] != ["/leet/search"], word


def test_request_loads_no_http_stack(zelk):
    # The loader lists every library it loads; the HTTP client is loaded only for requests.
    r = zelk("__complete", "read", "details", "--", env={"LD_DEBUG": "libs"})
    if b"calling init" not in r.err:
        pytest.skip("the loader does not report the libraries it loads")
    assert r.status == 0
    assert b"libcurl" not in r.err and b"libssl" not in r.err


def test_request_alias_leaves_descriptions_out(zelk):
    r = zelk("__completeNoDesc", "r")
    assert (r.status, r.out) == (0, b"read\nrun\n:1\n")


# ---------------------------------------------------------------------------
# The scripts in real shells: zelk is first on PATH, each shell asks it for candidates.

def need(program):
    if not shutil.which(program):
        pytest.skip(f"{program} is not installed")


@pytest.fixture
def shell_env(tmp_path):
    """PATH with zelk first, and a private HOME."""
    bindir = tmp_path / "bin"
    bindir.mkdir()
    program = bindir / "zelk"
    if WRAPPER:
        program.write_text("#!/bin/sh\nexec " + " ".join(WRAPPER + [str(ZELK)]) + ' "$@"\n')
        program.chmod(0o755)
    else:
        program.symlink_to(ZELK)
    home = tmp_path / "home"
    home.mkdir()
    return {"PATH": f"{bindir}:{os.environ.get('PATH', '/usr/bin:/bin')}", "HOME": str(home),
            "LANG": "C.UTF-8", "TERM": "dumb"}


def script(env, shell, *flags):
    r = subprocess.run(["zelk", "completion", shell, *flags], env=env, capture_output=True,
                       check=True)
    return r.stdout


# Lines to complete, and the candidates that every shell must offer for them.
CASES = [
    ("zelk r", ["read", "run"]),
    ("zelk re", ["read"]),
    ("zelk read ", ["details", "files", "models"]),
    ("zelk read details --", ["--config", "--help", "--remote-path", "--silent"]),
    ("zelk --silent version c", ["cli"]),
    ("zelk help read m", ["models"]),
    ("zelk bogus ", []),
]

BASH_HARNESS = textwrap.dedent(r"""
    source /usr/share/bash-completion/bash_completion
    {load}
    # complete LINE TYPE: calls the function registered for zelk as readline would.
    complete_line() {{
        COMP_LINE=$1 COMP_POINT=${{#1}} COMP_TYPE=$2 COMPREPLY=()
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))
        complete -p zelk >/dev/null 2>&1 || _completion_loader zelk
        local registration function
        registration=$(complete -p zelk) || return
        function=${{registration#*-F }} function=${{function%% *}}
        "$function" zelk "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
        printf '%s\n' "${{COMPREPLY[@]}}" "<end>"
    }}
""")


def bash_complete(env, load, lines, comp_type=9):
    need("bash")
    if not os.path.exists("/usr/share/bash-completion/bash_completion"):
        pytest.skip("bash-completion is not installed")
    program = BASH_HARNESS.format(load=load) + "".join(
        f"complete_line {shlex_quote(line)} {comp_type}\n" for line in lines)
    r = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], env=env,
                       capture_output=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return split_cases(r.stdout.decode())


def shlex_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def split_cases(output):
    cases = output.split("<end>\n")
    assert cases[-1] == "", output
    return [[line for line in case.split("\n") if line] for case in cases[:-1]]


def test_bash_script_in_the_current_shell(shell_env, tmp_path):
    path = tmp_path / "zelk.bash"
    path.write_bytes(script(shell_env, "bash"))
    got = bash_complete(shell_env, f"source {path}", [line for line, _ in CASES])
    assert got == [want for _, want in CASES]


def test_bash_script_loaded_on_demand_in_every_new_shell(shell_env):
    # As the long help says: bash-completion finds it in the user's completions directory.
    directory = os.path.join(shell_env["HOME"], ".local/share/bash-completion/completions")
    os.makedirs(directory)
    with open(os.path.join(directory, "zelk"), "wb") as f:
        f.write(script(shell_env, "bash"))
    got = bash_complete(shell_env, "complete -p zelk 2>/dev/null && exit 3", ["zelk r"])
    assert got == [["read", "run"]]


def test_bash_script_without_bash_completion(shell_env, tmp_path):
    need("bash")
    path = tmp_path / "zelk.bash"
    path.write_bytes(script(shell_env, "bash"))
    program = (f"set -u; source {path}\n"
               "COMP_WORDS=(zelk read d) COMP_CWORD=2 COMP_LINE='zelk read d' COMP_POINT=11\n"
               "__zelk_complete zelk d read; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    r = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], env=shell_env,
                       capture_output=True, timeout=60)
    assert (r.returncode, r.stdout, r.stderr) == (0, b"details\n", b"")


def test_bash_lists_descriptions_unless_turned_off(shell_env, tmp_path):
    with_notes = tmp_path / "with.bash"
    with_notes.write_bytes(script(shell_env, "bash"))
    without = tmp_path / "without.bash"
    without.write_bytes(script(shell_env, "bash", "--no-descriptions"))
    # Type 63 is the listing of choices (a second tab); a single choice stays bare.
    listing = bash_complete(shell_env, f"source {with_notes}", ["zelk r", "zelk re"], 63)
    assert listing == [["read  (Query information from Ulvenor (details, files, models))",
                        "run   (Activate runner on Ulvenor (filter))"], ["read"]]
    assert bash_complete(shell_env, f"source {without}", ["zelk r"], 63) == [["read", "run"]]
    assert b"__completeNoDesc" in without.read_bytes()


ZSH_HARNESS = textwrap.dedent(r"""
    # Types each line and a tab into an interactive zsh; writes the matches that
    # completion adds ("M word") and their display lines ("D text"), each line ending in <end>.
    zmodload zsh/zpty
    out=$1 setup=$2; shift 2
    : >| $out
    zpty z "zsh -f -i"
    zpty -w z "PS1='' RPS1=''; $setup"
    zpty -w z 'compadd() {
        if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi
        local -a __m; builtin compadd -O __m "$@"
        local __i=${@[(i)-d]}
        (( __i < $# )) && print -rl -- "D "${^${(@P)${@[__i+1]}}} >> '$out'
        (( $#__m )) && print -rl -- "M "${^__m} >> '$out'
        builtin compadd "$@"
    }'
    zpty -w z '__h_complete() { zle expand-or-complete; print -r -- "<end>" >> '$out'; }
        zle -N __h_complete; bindkey "^I" __h_complete'
    # Keys typed before the shell is ready could be thrown away: wait for it.
    zpty -w z "print ready >| $out.ready"
    for i in {1..400}; do [[ -s $out.ready ]] && break; sleep 0.05; done
    for line in "$@"; do
        integer before=$(grep -c '^<end>$' $out)
        zpty -w -n z "$line"$'\t'
        for i in {1..200}; do (( $(grep -c '^<end>$' $out) > before )) && break; sleep 0.05; done
        zpty -w -n z $'\C-u'
    done
    zpty -d z
""")


def compinit(tmp_path):
    return f"autoload -Uz compinit && compinit -u -d {tmp_path}/zcompdump"


def zsh_complete(env, tmp_path, setup, lines):
    need("zsh")
    harness = tmp_path / "harness.zsh"
    harness.write_text(ZSH_HARNESS)
    out = tmp_path / "zsh.out"
    subprocess.run(["zsh", "-f", str(harness), str(out), setup, *lines], env=env, timeout=120,
                   check=True, capture_output=True)
    cases = split_cases(out.read_text())
    assert len(cases) == len(lines), cases
    matches = [[line[2:] for line in case if line.startswith("M ")] for case in cases]
    shown = [[line[2:] for line in case if line.startswith("D ")] for case in cases]
    return matches, shown


def test_zsh_script_in_the_current_shell(shell_env, tmp_path):
    path = tmp_path / "zelk.zsh"
    path.write_bytes(script(shell_env, "zsh"))
    # As the long help says: compinit first, then the script.
    matches, shown = zsh_complete(shell_env, tmp_path, f"{compinit(tmp_path)}; source {path}",
                                  [line for line, _ in CASES])
    assert matches == [want for _, want in CASES]
    assert "read  -- Query information from Ulvenor (details, files, models)" in shown[0]


def test_zsh_script_autoloaded_in_every_new_shell(shell_env, tmp_path):
    # As the long help says: saved as _zelk in a directory of $fpath, found by compinit.
    directory = tmp_path / "zfunc"
    directory.mkdir()
    (directory / "_zelk").write_bytes(script(shell_env, "zsh", "--no-descriptions"))
    matches, shown = zsh_complete(shell_env, tmp_path,
                                  f"fpath=({directory} $fpath); {compinit(tmp_path)}",
                                  ["zelk r", "zelk read details --"])
    assert matches == [["read", "run"], ["--config", "--help", "--remote-path", "--silent"]]
    assert not any(" -- " in line for case in shown for line in case), shown


def test_zsh_offers_file_names_for_a_flag_value(shell_env, tmp_path):
    path = tmp_path / "zelk.zsh"
    path.write_bytes(script(shell_env, "zsh"))
    (tmp_path / "settings.yaml").write_text("")
    matches, _ = zsh_complete(shell_env, tmp_path,
                              f"cd {tmp_path}; {compinit(tmp_path)}; source {path}",
                              ["zelk --config sett", "zelk read details "])
    assert matches == [["settings.yaml"], []]


def fish_complete(env, setup, lines):
    need("fish")
    program = setup + "".join(
        f"complete -C {fish_quote(line)}; echo '<end>'\n" for line in lines)
    r = subprocess.run(["fish", "-c", program], env=env, capture_output=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return split_cases(r.stdout.decode())


def fish_quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def words(cases):
    return [[line.split("\t")[0] for line in case] for case in cases]


def test_fish_script_in_the_current_shell(shell_env, tmp_path):
    path = tmp_path / "zelk.fish"
    path.write_bytes(script(shell_env, "fish"))
    got = fish_complete(shell_env, f"source {path}\n", [line for line, _ in CASES])
    assert words(got) == [want for _, want in CASES]
    assert got[0] == ["read\tQuery information from Ulvenor (details, files, models)",
                      "run\tActivate runner on Ulvenor (filter)"]


def test_fish_script_autoloaded_in_every_new_shell(shell_env):
    # As the long help says: saved in ~/.config/fish/completions.
    directory = os.path.join(shell_env["HOME"], ".config/fish/completions")
    os.makedirs(directory)
    with open(os.path.join(directory, "zelk.fish"), "wb") as f:
        f.write(script(shell_env, "fish", "--no-descriptions"))
    got = fish_complete(shell_env, "", ["zelk r", "zelk read details --"])
    assert got == [["read", "run"], ["--config", "--help", "--remote-path", "--silent"]]


def test_fish_offers_file_names_only_for_a_flag_value(shell_env, tmp_path):
    path = tmp_path / "zelk.fish"
    path.write_bytes(script(shell_env, "fish"))
    (tmp_path / "settings.yaml").write_text("")
    got = fish_complete(shell_env, f"source {path}; cd {tmp_path}\n",
                        ["zelk --config sett", "zelk read details ", "zelk bogus "])
    assert got == [["settings.yaml"], [], []]


# ---------------------------------------------------------------------------
# PowerShell cannot run here: check what the script asks for and how it reads the reply.

@pytest.mark.parametrize("flags,word", [([], "__complete"), (["--no-descriptions"],
                                                                 "__completeNoDesc")])
def test_powershell_script_uses_the_same_protocol(shell_env, flags, word):
    text = script(shell_env, "powershell", *flags).decode()
    assert "Register-ArgumentCompleter -Native -CommandName 'zelk'" in text
    assert f"& $program '{word}' @words $current" in text
    # The reply's last line is ":" and the directive; the bits match the other scripts'.
    assert "'^:(\\d+)$'" in text
    assert "$directive -band 2" in text and "$directive -band 1" in text
    assert "-split \"`t\", 2" in text
    # Directory names only: PowerShell's path completion, its directories kept.
    assert "$directive -band 4" in text
    assert "CompletionCompleters]::CompleteFilename($path)" in text
    assert "$_.ResultType -eq 'ProviderContainer'" in text
    assert text.count("{") == text.count("}") and text.count("(") == text.count(")")
    assert not re.search(r"@[A-Z]+@", text)


# ---------------------------------------------------------------------------
# Flag values in real shells, in a directory of two files and two directories whose names
# all begin with "s": directory names only for a local path, file names for a
# configuration file, the catalogues for a remote type, nothing for a remote path or a
# filter.

@pytest.fixture
def workdir(tmp_path):
    directory = tmp_path / "work"
    directory.mkdir()
    for name in ("settings.yaml", "sunny.txt"):
        (directory / name).write_text("")
    for name in ("spool", "sub"):
        (directory / name).mkdir()
    return directory


# Lines to complete, and the candidates that zsh and fish must offer for them.
VALUE_CASES = [
    ("zelk create download -l s", ["spool/", "sub/"]),
    ("zelk create download -p /1/2 --local-path=s", ["--local-path=spool/", "--local-path=sub/"]),
    ("zelk create download -p s", []),
    ("zelk run filter -f s", []),
    ("zelk --config s", ["settings.yaml", "spool/", "sub/", "sunny.txt"]),
    ("zelk read models -t ", ["categories", "compotypes", "presets"]),
    ("zelk read models -st c", ["categories", "compotypes"]),
    ("zelk read models --remote-type=p", ["--remote-type=presets"]),
    ("zelk read models -t s", []),
]


def test_zsh_completes_flag_values(shell_env, tmp_path, workdir):
    path = tmp_path / "zelk.zsh"
    path.write_bytes(script(shell_env, "zsh"))
    matches, _ = zsh_complete(shell_env, tmp_path,
                              f"cd {workdir}; {compinit(tmp_path)}; source {path}",
                              [line for line, _ in VALUE_CASES])
    # zsh adds a directory's name without its "/" (it shows the "/" as a suffix), and
    # directories once for each of its file tags; names after "--local-path=" are
    # matched alone, the "--local-path=" kept before them.
    want = [[word.rstrip("/").removeprefix("--local-path=") for word in words]
            for _, words in VALUE_CASES]
    assert [sorted(set(case)) for case in matches] == want, matches


def test_fish_completes_flag_values(shell_env, tmp_path, workdir):
    for flags, note in (([], "\tDirectory"), (["--no-descriptions"], "")):
        path = tmp_path / "zelk.fish"
        path.write_bytes(script(shell_env, "fish", *flags))
        got = fish_complete(shell_env, f"source {path}; cd {workdir}\n",
                            [line for line, _ in VALUE_CASES])
        assert words(got) == [want for _, want in VALUE_CASES]
        assert got[0] == ["spool/" + note, "sub/" + note]


def test_bash_offers_the_catalogues_of_read_models(shell_env, tmp_path):
    path = tmp_path / "zelk.bash"
    path.write_bytes(script(shell_env, "bash"))
    lines = [line for line, _ in VALUE_CASES if line.startswith("zelk read models")]
    # After "--remote-type=", readline replaces only what follows the "=".
    want = [[word.removeprefix("--remote-type=") for word in words]
            for line, words in VALUE_CASES if line in lines]
    assert bash_complete(shell_env, f"source {path}", lines) == want


class Terminal:
    """An interactive shell on a pseudo-terminal."""

    def __init__(self, argv, env, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        self.shown = b""

    def type(self, keys, marker, timeout=30):
        """Types `keys` and reads what the terminal shows until `marker` is among it."""
        since = len(self.shown)
        os.write(self.fd, keys)
        deadline = time.monotonic() + timeout
        while not re.search(marker, self.shown[since:]):
            left = deadline - time.monotonic()
            assert left > 0 and select.select([self.fd], [], [], left)[0], self.shown
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            assert chunk, self.shown
            self.shown += chunk
        return self.shown[since:]

    def close(self):
        os.close(self.fd)
        os.waitpid(self.pid, 0)


# Lines to complete with one tab, and the line bash shows afterwards: readline itself
# completes directory and file names, so this is seen only on a terminal.
BASH_VALUE_CASES = [
    ("zelk create download -l su", "zelk create download -l sub/"),
    ("zelk create download --local-path=su", "zelk create download --local-path=sub/"),
    ("zelk create download -p sp", "zelk create download -p sp"),
    ("zelk run filter -f sp", "zelk run filter -f sp"),
    ("zelk --config se", "zelk --config settings.yaml"),
    ("zelk --config=se", "zelk --config=settings.yaml"),
    ("zelk read models -t pr", "zelk read models -t presets"),
    ("zelk read models --remote-type=pr", "zelk read models --remote-type=presets"),
    ("zelk read models -t sp", "zelk read models -t sp"),
]


def test_bash_completes_flag_values_on_a_terminal(shell_env, tmp_path, workdir):
    need("bash")
    if not os.path.exists("/usr/share/bash-completion/bash_completion"):
        pytest.skip("bash-completion is not installed")
    path = tmp_path / "zelk.bash"
    path.write_bytes(script(shell_env, "bash"))
    terminal = Terminal(["/bin/bash", "--norc", "--noprofile", "-i"], shell_env, workdir)
    try:
        terminal.type(b"PS1='$ '; source /usr/share/bash-completion/bash_completion; source "
                      + str(path).encode() + b"; show() { printf '<%s>\\n' \"$*\"; }; "
                      b"echo ready-$((6*7))\r", rb"ready-42")
        shown = []
        for line, _ in BASH_VALUE_CASES:
            # A tab completes; then, at the start of the line, "show " prints what it became.
            out = terminal.type(line.encode() + b"\t\x01show \r", rb"<[^>\r\n]*>\r?\n")
            shown.append(re.search(rb"<([^>\r\n]*)>\r?\n", out).group(1).decode())
        terminal.type(b"exit\r", rb"exit")
    finally:
        terminal.close()
    assert shown == [want for _, want in BASH_VALUE_CASES]
