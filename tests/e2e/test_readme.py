"""The README's usage examples run as shown against the fake service, the way a new
user would try them: the service started as a program, its exports, then each command."""
import re
import shlex
import subprocess
import sys

import pytest

from conftest import ROOT, run_zelk
from service import demo_routes, fatal_message

DATED = re.compile(r"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} ")


def usage_examples():
    """(command line, expected output lines) of each "$ zelk" example in the Usage section."""
    text = (ROOT / "README.md").read_text()
    section = text.split("\n## Usage\n", 1)[1].split("\n## ", 1)[0]
    examples = []
    current = None
    for line in section.splitlines():
        if line.startswith("    $ zelk "):
            current = []
            examples.append((line[len("    $ "):], current))
        elif line.startswith("    ") and current is not None:
            current.append(line[4:])
        else:
            current = None  # a blank or prose line ends the example's output
    return [(command, lines) for command, lines in examples if lines]


EXAMPLES = usage_examples()


def test_readme_has_an_example_per_command():
    commands = {" ".join(shlex.split(command)[1:3]) for command, _ in EXAMPLES}
    assert commands >= {"create download", "read details", "read files", "read models", "run filter",
                        "version api", "version cli"}


@pytest.mark.parametrize("command,expected", EXAMPLES, ids=[c for c, _ in EXAMPLES])
def test_example_runs_as_shown(zelk, service, tmp_path, command, expected):
    demo_routes(service)
    work = tmp_path / "work"
    work.mkdir()
    result = zelk(*shlex.split(command)[1:], env=service.env(), cwd=work)
    shown = "\n".join(expected) + "\n"
    if DATED.match(shown):
        assert (result.status, result.out) == (1, b"")
        assert fatal_message(result.err) == DATED.sub("", shown, count=1).rstrip("\n")
    else:
        assert (result.status, result.err) == (0, b""), result
        assert result.out.decode() == shown


def trace_example():
    """(command line, shown lines) of the "$ ZELK_TRACE=1 zelk" example of the Usage section."""
    text = (ROOT / "README.md").read_text()
    section = text.split("\n### Seeing what a run did\n", 1)[1].split("\n#", 1)[0]
    lines = section.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("    $ ZELK_TRACE=1 zelk "))
    shown = []
    for line in lines[start + 1:]:
        if not line.startswith("    "):
            break
        shown.append(line[4:])
    return lines[start][len("    $ "):], shown


def shown_as_pattern(line, home, proxy_port):
    """A shown trace line as a pattern of the real one: any times, the real home and proxy
    port, and " ... " standing for what was left out of the line."""
    line = line.replace("/home/me", str(home)).replace("41313", proxy_port)
    parts = re.split(r"(\d+\.\d{3}ms| \.\.\. )", line)
    return "".join(r"\d+\.\d{3}ms" if re.fullmatch(r"\d+\.\d{3}ms", part) else " .* " if part == " ... "
                   else re.escape(part) for part in parts)


def test_trace_example_runs_as_shown(zelk, service, home):
    demo_routes(service)
    command, shown = trace_example()
    words = shlex.split(command)
    assert words[:2] == ["ZELK_TRACE=1", "zelk"]
    result = zelk(*words[2:], env=service.env(ZELK_TRACE="1"))
    assert result.status == 0, result
    *trace, envelope = shown
    assert result.out.decode() == envelope + "\n"
    actual = result.err.decode().splitlines()
    port = service.proxy_url.rsplit(":", 1)[1]
    at = 0
    # The shown lines are there, in this order; the trace has more of them.
    for line in trace:
        pattern = re.compile(shown_as_pattern(line, home, port))
        while at < len(actual) and not pattern.fullmatch(actual[at]):
            at += 1
        assert at < len(actual), f"{line!r} not found in order in {actual}"
        at += 1


def test_walkthrough_with_the_service_program(tmp_path, home):
    """Starts tests/e2e/service.py as the README says and uses the environment it prints."""
    program = subprocess.Popen([sys.executable, str(ROOT / "tests/e2e/service.py")], stdout=subprocess.PIPE,
                               text=True, cwd=ROOT)
    try:
        env = {}
        for _ in range(10):
            line = program.stdout.readline()
            match = re.match(r"\s*export (\w+)=(.*)$", line)
            if match:
                env[match.group(1)] = match.group(2)
            if len(env) == 2:
                break
        assert set(env) == {"HTTPS_PROXY", "SSL_CERT_FILE"}
        command, expected = next((c, e) for c, e in EXAMPLES if c.startswith("zelk read details -p /"))
        result = run_zelk(*shlex.split(command)[1:], env=env, home=home)
        assert (result.status, result.out.decode()) == (0, "\n".join(expected) + "\n"), result
    finally:
        program.terminate()
        program.wait(timeout=10)
