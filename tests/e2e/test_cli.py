"""Command line: help screens, resolution of command words, flag parsing and framework errors."""
import os
import subprocess
from pathlib import Path

import pytest

from conftest import GLOBAL_FLAGS, WRAPPER, ZELK

GOLDEN = Path(__file__).parent / "golden"


def golden(name):
    return (GOLDEN / name).read_bytes()


ROOT_HELP = (
    b"zelk: An Ulvenor CLI application supporting cross-platform CI/CD tooling\n"
    b"\n"
    b"Usage:\n"
    b"  zelk [flags]\n"
    b"  zelk [command]\n"
    b"\n"
    b"Available Commands:\n"
    b"  create      Create local machine resources (download)\n"
    b"  help        Help about any command\n"
    b"  read        Query information from Ulvenor (details, files, models)\n"
    b"  run         Activate runner on Ulvenor (filter)\n"
    b"  version     Print version information (api, cli)\n"
    b"\n"
    b"Flags:\n"
    b"  -c, --config string   config file (default is $HOME/.zelk.yaml)\n"
    b"  -h, --help            help for zelk\n"
    b"  -s, --silent          silence standard output\n"
    b"\n"
    b'Use "zelk [command] --help" for more information about a command.\n'
)

READ_HELP = (
    b"Query information from Ulvenor (details, files, models)\n"
    b"\n"
    b"Usage:\n"
    b"  zelk read [command]\n"
    b"\n"
    b"Available Commands:\n"
    b"  details     Read details from Ulvenor\n"
    b"  files       Read files from Ulvenor\n"
    b"  models      Read models from Ulvenor\n"
    b"\n"
    b"Flags:\n"
    b"  -h, --help   help for read\n"
    b"\n" + GLOBAL_FLAGS + b"\n"
    b'Use "zelk read [command] --help" for more information about a command.\n'
)

READ_DETAILS_USAGE = (
    b"Usage:\n"
    b"  zelk read details [flags]\n"
    b"\n"
    b"Examples:\n"
    b"\n"
    b"  zelk read details -p /242855/1\n"
    b"\t\t\n"
    b"\n"
    b"Flags:\n"
    b"  -h, --help                 help for details\n"
    b"  -p, --remote-path string   <remote-file-path>\n"
    b"\n" + GLOBAL_FLAGS
)
READ_DETAILS_HELP = b"Read details from Ulvenor\n\n" + READ_DETAILS_USAGE


def usage_of(name):
    """The usage block of a node: its help screen without the headline."""
    screen = golden(name)
    return screen[screen.index(b"Usage:"):]


def test_golden_files_agree_with_the_literal_screens():
    assert golden("root.txt") == ROOT_HELP
    assert golden("read.txt") == READ_HELP
    assert golden("read_details.txt") == READ_DETAILS_HELP


HELP_SCREENS = [
    ("root.txt", [["--help"], ["-h"], ["help"], ["help", "--silent"]]),
    ("create.txt", [["create"], ["create", "--help"], ["help", "create"]]),
    ("read.txt", [["read"], ["read", "-h"], ["help", "read"], ["read", "bogus"],
                  ["help", "read", "bogus"], ["read", "--", "details"]]),
    ("run.txt", [["run"], ["run", "--help"], ["help", "run"]]),
    ("version.txt", [["version"], ["version", "--help"], ["help", "version"]]),
    ("create_download.txt", [["create", "download", "--help"], ["help", "create", "download"]]),
    ("read_details.txt", [["read", "details", "--help"], ["help", "read", "details"],
                          ["read", "details", "-h", "-p", "/1/2"], ["-s", "read", "details", "-h"]]),
    ("read_files.txt", [["read", "files", "--help"], ["help", "read", "files"]]),
    ("read_models.txt", [["read", "models", "-h"], ["help", "read", "models"]]),
    ("run_filter.txt", [["run", "filter", "--help"], ["help", "run", "filter"]]),
    ("version_api.txt", [["version", "api", "--help"], ["help", "version", "api"]]),
    ("version_cli.txt", [["version", "cli", "--help"], ["help", "version", "cli"]]),
    ("help.txt", [["help", "--help"], ["help", "help"]]),
    # The help flag is parsed on the root; during resolution it takes "read" as its value.
    ("root.txt", [["--help", "read"]]),
]


@pytest.mark.parametrize("screen,args", [(s, a) for s, alts in HELP_SCREENS for a in alts],
                         ids=lambda v: " ".join(v) if isinstance(v, list) else v)
def test_help_screens(zelk, screen, args):
    r = zelk(*args)
    assert (r.status, r.err) == (0, b"")
    assert r.out == golden(screen)


@pytest.mark.parametrize("args", [["--help"], ["read"], ["read", "details", "--help"],
                                  ["version"], ["help", "version", "api", "--help"]])
def test_help_and_groups_do_not_run_the_start_up_hook(args):
    # Without HOME the start-up hook fails; help never reaches it.
    from conftest import run_zelk
    r = run_zelk(*args)
    assert (r.status, r.err) == (0, b"")
    assert b"Usage:" in r.out


def unknown_command(word, suggestions=()):
    msg = b'unknown command "' + word + b'" for "zelk"'
    if suggestions:
        msg += b"\n\nDid you mean this?\n" + b"".join(b"\t" + s + b"\n" for s in suggestions)
    return b"Error: " + msg + b"\nRun 'zelk --help' for usage.\n" + msg + b"\n"


@pytest.mark.parametrize("args,word,suggestions", [
    (["rea"], b"rea", [b"read", b"run"]),
    (["Read"], b"Read", [b"read"]),
    (["versio"], b"versio", [b"version"]),
    (["bogus"], b"bogus", []),
    (["crate", "download"], b"crate", [b"create"]),
    (["--help", "read", "details"], b"details", []),
    (["-sc", "my.yaml", "read"], b"my.yaml", []),
    (["-s", "bogus", "read"], b"bogus", []),
    (["completio"], b"completio", []),
    (["hel"], b"hel", []),
    # A boolean flag never takes the next word, so at the root that word is a command word.
    (["--silent", "false"], b"false", []),
])
def test_unknown_command(zelk, args, word, suggestions):
    r = zelk(*args)
    assert (r.status, r.out) == (1, b"")
    assert r.err == unknown_command(word, suggestions)


def flag_error(message, usage_file):
    return b"Error: " + message + b"\n" + usage_of(usage_file) + b"\n" + message + b"\n"


@pytest.mark.parametrize("args,message,screen", [
    (["--version"], b"unknown flag: --version", "root.txt"),
    (["--Silent"], b"unknown flag: --Silent", "root.txt"),
    (["---x"], b"bad flag syntax: ---x", "root.txt"),
    (["--=x"], b"bad flag syntax: --=x", "root.txt"),
    (["--silent=yes"],
     b'invalid argument "yes" for "-s, --silent" flag: invalid boolean syntax: "yes"', "root.txt"),
    (["-s=maybe", "version", "cli"],
     b'invalid argument "maybe" for "-s, --silent" flag: invalid boolean syntax: "maybe"',
     "version_cli.txt"),
    (["-x"], b"unknown shorthand flag: 'x' in -x", "root.txt"),
    (["-sx"], b"unknown shorthand flag: 'x' in -x", "root.txt"),
    (["read", "-p", "/242855/1"], b"unknown shorthand flag: 'p' in -p", "read.txt"),
    (["read", "--bogus"], b"unknown flag: --bogus", "read.txt"),
    (["read", "details", "-p"], b"flag needs an argument: 'p' in -p", "read_details.txt"),
    (["read", "details", "-sp"], b"flag needs an argument: 'p' in -p", "read_details.txt"),
    (["read", "details", "--remote-path"], b"flag needs an argument: --remote-path",
     "read_details.txt"),
    (["read", "details", "--help", "--bogus"], b"unknown flag: --bogus", "read_details.txt"),
    (["read", "details", "--bogus", "--help"], b"unknown flag: --bogus", "read_details.txt"),
    (["-c", "my.yaml", "read", "details", "-p", "x", "--nope"], b"unknown flag: --nope",
     "read_details.txt"),
    (["--config=my.yaml", "read", "details", "-p", "x", "--nope"], b"unknown flag: --nope",
     "read_details.txt"),
    (["version", "api", "-p", "/1/2"], b"unknown shorthand flag: 'p' in -p", "version_api.txt"),
    (["help", "--nope"], b"unknown flag: --nope", "help.txt"),
    # Control characters from the command line are shown, not sent to the terminal.
    (["--\x1b[31m"], b"unknown flag: --\\x1b[31m", "root.txt"),
    (["read", "-s\x1b"], b"unknown shorthand flag: '\\x1b' in -\\x1b", "read.txt"),
    (["read", "details", "-s\u009bp"], b"unknown shorthand flag: '\\xc2' in -\\u009bp", "read_details.txt"),
    (["read", "details", "--\u009b2J"], b"unknown flag: --\\u009b2J", "read_details.txt"),
    (["---\n"], b"bad flag syntax: ---\\x0a", "root.txt"),
    (["read", "details", "--a\\x\x07"], b"unknown flag: --a\\\\x\\x07", "read_details.txt"),
    (["read", "details", "--a\\x"], b"unknown flag: --a\\x", "read_details.txt"),
])
def test_flag_errors(zelk, args, message, screen):
    r = zelk(*args)
    assert (r.status, r.out) == (1, b"")
    assert r.err == flag_error(message, screen)


def test_missing_required_option_goes_through_the_error_path(zelk):
    r = zelk("read", "details")
    message = b"'remote-path' flag value required."
    assert (r.status, r.out) == (1, b"")
    assert r.err == b"Error: " + message + b"\n" + READ_DETAILS_USAGE + b"\n" + message + b"\n"


@pytest.mark.parametrize("args", [
    [], ["--", "read"], ["-s=false"], ["--silent=false"], ["-s", "-s"],
    ["--config=", "-s"], ["", "-"],
])
def test_root_action_prints_nothing(zelk, args):
    r = zelk(*args)
    assert (r.status, r.out, r.err) == (0, b"", b"")


@pytest.mark.parametrize("args", [
    ["version", "cli", "--silent", "false"], ["version", "cli", "-s"], ["-s", "version", "cli"],
    ["version", "--silent", "cli", "extra", "words"],
])
def test_silent_anywhere_and_extra_words(zelk, args):
    r = zelk(*args)
    assert (r.status, r.out, r.err) == (0, b"", b"")


def test_unknown_help_topic_goes_to_stderr_with_status_0(zelk):
    r = zelk("help", "bogus")
    assert (r.status, r.out) == (0, b"")
    assert r.err == golden("help_unknown_topic.err")
    assert r.err.startswith(b"Unknown help topic [`bogus`]\nUsage:\n")
    assert b"--help" not in r.err.split(b"Flags:")[1].split(b"\n\n")[0]


def test_unknown_help_topic_lists_every_word(zelk):
    r = zelk("help", "bogus", "more")
    assert r.status == 0
    assert r.err.startswith(b"Unknown help topic [`bogus` `more`]\n")


def test_the_help_command_runs_the_start_up_hook():
    from conftest import run_zelk
    r = run_zelk("help")
    assert (r.status, r.out) == (1, b"")
    assert r.err == b"Error: $HOME is not defined\n"


def test_unknown_help_topic_quotes_words_that_cannot_stand_in_back_quotes(zelk):
    r = zelk("help", "a`b", "tab\there", "nl\n", "csi\u009b", "ok")
    assert r.status == 0
    assert r.err.startswith(b'Unknown help topic ["a`b" "tab\\there" "nl\\n" "csi\\u009b" `ok`]\n')


@pytest.mark.parametrize("args, stream, status", [
    (["--help"], "stdout", 0),
    (["read"], "stdout", 0),
    (["completion", "bash"], "stdout", 0),
    (["bogus"], "stderr", 1),
    (["read", "details", "--bogus"], "stderr", 1),
])
def test_framework_output_to_a_closed_pipe_keeps_the_status(home, args, stream, status):
    # Whoever reads the output may be gone: zelk is not killed by SIGPIPE.
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        proc = subprocess.run(WRAPPER + [str(ZELK), *args], env={"HOME": str(home), "PATH": "/usr/bin:/bin"},
                              stdin=subprocess.DEVNULL, timeout=60,
                              **{stream: write_end, "stdout" if stream == "stderr" else "stderr": subprocess.DEVNULL})
    finally:
        os.close(write_end)
    assert proc.returncode == status
