"""The manual page docs/zelk.1: it renders without a warning and stays in step with the
help screens: every command path, its one-line description and every flag appear in it."""
import re
import subprocess

import pytest

from conftest import ROOT

MANPAGE = ROOT / "docs" / "zelk.1"


@pytest.fixture(scope="module")
def rendered():
    """The page as plain text, its blanks and line breaks folded into single blanks."""
    proc = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-P-cbou", "-rLL=300n", str(MANPAGE)],
                          capture_output=True, env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
    assert (proc.returncode, proc.stderr) == (0, b"")
    text = proc.stdout.decode().replace("\u2010", "-").replace("\u2212", "-")
    return " ".join(text.split())


def section(screen, title):
    """The lines of one section of a help screen, up to the next empty line."""
    lines = screen.split("\n")
    start = lines.index(title) + 1
    end = lines.index("", start) if "" in lines[start:] else len(lines)
    return lines[start:end]


def help_screen(zelk, *words):
    result = zelk(*words, "--help")
    assert result.status == 0
    return result.out.decode()


def test_man_renders_the_page_without_warnings():
    proc = subprocess.run(["man", "--warnings", "-l", str(MANPAGE)], capture_output=True,
                          env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "MANWIDTH": "80"})
    assert (proc.returncode, proc.stderr) == (0, b"")
    assert proc.stdout.startswith(b"ZELK(1)")


def test_every_command_description_and_flag_of_the_help_screens_is_in_the_page(zelk, rendered):
    root = help_screen(zelk)
    for line in section(root, "Flags:"):
        flag = re.search(r"--([a-z-]+)", line).group(1)
        assert f"--{flag}" in rendered, flag
    groups = [line.split()[0] for line in section(root, "Available Commands:")]
    assert groups == ["create", "help", "read", "run", "version"]
    for group in groups:
        if group == "help":
            continue
        for line in section(help_screen(zelk, group), "Available Commands:"):
            leaf, short = line.split(maxsplit=1)
            assert f"zelk {group} {leaf}" in rendered, (group, leaf)
            assert short in rendered, short
            for flag_line in section(help_screen(zelk, group, leaf), "Flags:"):
                flag = re.search(r"--([a-z-]+)", flag_line).group(1)
                assert f"--{flag}" in rendered, (group, leaf, flag)


@pytest.mark.parametrize("words", [
    # Configuration sources, in their order of precedence, and the files searched.
    "REMOTE-PATH", "LOCAL-PATH", "REMOTE-TYPE", "AQL-FILTER", "HOME",
    "HTTPS_PROXY", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR",
    "~/.zelk.json", "~/.zelk.yaml", "~/.zelk.ini", "~/.zelk,",
    "Error: $HOME is not defined", "'key' flag value required.",
    "EXIT STATUS", "ZELK-CLI/0.1.1 linux/arm",
    # The variables of zelk's own, the time limits, and what to do when a request fails.
    "ZELK_TRACE", "ZELK_CHECK_STATUS", "ZELK_READ_TIMEOUT", "status 404 Not Found", "no data for N s",
    "at most 30 seconds", "at most 10 seconds", "not inspected unless ZELK_CHECK_STATUS",
    "Debugging a failed request", "ZELK_TRACE=$PWD/zelk.trace",
])
def test_page_describes_configuration_environment_files_and_statuses(rendered, words):
    assert words in rendered
