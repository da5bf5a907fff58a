"""The version commands: exact envelopes, silence, extra words, and no options."""
import pytest

API = (b'{"command":{"options":{},"query":["version","api"]},'
       b'"result":{"body":{"errors":[],"version":"3.0.0"},"status":"done"}}\n')
CLI = (b'{"command":{"options":{},"query":["version","cli"]},'
       b'"result":{"body":{"errors":[],"version":"0.1.1"},"status":"done"}}\n')


@pytest.mark.parametrize("words,line", [
    (("version", "api"), API),
    (("version", "cli"), CLI),
    (("version", "api", "extra"), API),
    (("version", "cli", "extra", "words"), CLI),
    (("--silent=false", "version", "cli"), CLI),
    (("version", "api", "-s=false"), API),
])
def test_exact_lines(zelk, service, words, line):
    result = zelk(*words, env=service.env())
    assert (result.status, result.out, result.err) == (0, line, b"")
    assert service.connects == [] and service.requests == []


@pytest.mark.parametrize("words", [
    ("--silent", "version", "api"), ("-s", "version", "cli"), ("version", "-s", "api"),
    ("version", "cli", "--silent"), ("version", "api", "x", "-s"), ("version", "cli", "--silent=true"),
])
def test_silent_anywhere_prints_nothing(zelk, words):
    result = zelk(*words)
    assert (result.status, result.out, result.err) == (0, b"", b"")


@pytest.mark.parametrize("command,line", [("api", API), ("cli", CLI)])
def test_options_from_environment_or_file_never_appear(zelk, home, tmp_path, command, line):
    values = "remote-path: /1/2\nlocal-path: .\nremote-type: presets\naql-filter: x\n"
    (home / ".zelk.yaml").write_text(values)
    env = {"REMOTE-PATH": "/3/4", "LOCAL-PATH": ".", "REMOTE-TYPE": "categories", "AQL-FILTER": "y"}
    assert zelk("version", command, env=env).out == line
    (tmp_path / "settings.json").write_text('{"remote-path": "/5/6"}')
    assert zelk("-c", str(tmp_path / "settings.json"), "version", command).out == line


def test_unknown_flag_is_the_frameworks_error(zelk):
    result = zelk("version", "cli", "--remote-path=/1/2")
    assert result.status == 1 and result.out == b""
    assert result.err.startswith(b"Error: unknown flag: --remote-path\n")
