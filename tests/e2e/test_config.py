"""Option values from flags, environment, the configuration file and defaults,
the choice of the configuration file, and the required-option check."""
import json
import os
import resource
import subprocess

import pytest

from conftest import WRAPPER, ZELK, Result, run_zelk

def required(key):
    return f"'{key}' flag value required."


def options(result):
    """The "options" of a successful command's envelope."""
    assert result.status == 0 and result.err == b"", result
    return json.loads(result.out)["command"]["options"]


def resolve(zelk, service, command, key, *words, env=None, **kw):
    """The value that `command` resolved for `key`, or None when the check failed."""
    before = len(service.requests)
    result = zelk(*command, *words, env=service.env(**(env or {})), **kw)
    if result.status == 1 and required(key).encode() in result.err:
        assert_required_error(result, required(key))
        assert len(service.requests) == before  # no request after a failed check
        return None
    return options(result)[key]


def remote_path(zelk, service, *words, **kw):
    """The remote-path of `read details` (values must begin with "/")."""
    return resolve(zelk, service, ("read", "details"), "remote-path", *words, **kw)


def aql_filter(zelk, service, *words, **kw):
    """The aql-filter of `run filter`, which takes any text."""
    return resolve(zelk, service, ("run", "filter"), "aql-filter", *words, **kw)


def assert_required_error(result, message=required("remote-path")):
    """The error path: the message, the usage block, an empty line, the message again."""
    assert result.status == 1 and result.out == b"", result
    err = result.err.decode()
    assert err.startswith(f"Error: {message}\nUsage:\n"), err
    assert err.endswith(f"\n\n{message}\n"), err


@pytest.mark.parametrize("words,env,expected", [
    (("-p", "/242855/1/0"), {"REMOTE-PATH": "/242855/2"}, "/242855/1/0"),
    ((), {"REMOTE-PATH": "/242855/2"}, "/242855/2"),
    ((), {}, "/242855/1"),
    ((), {"REMOTE-PATH": ""}, "/242855/1"),
    (("--remote-path=",), {"REMOTE-PATH": "/242855/2"}, None),
    (("-p", ""), {}, None),
    ((), {"REMOTE_PATH": "/9/9", "remote-path": "/8/8"}, "/242855/1"),
])
def test_worked_examples(zelk, service, home, words, env, expected):
    (home / ".zelk.yaml").write_text("remote-path: /242855/1\n")
    assert remote_path(zelk, service, *words, env=env) == expected


def test_environment_alone_and_nothing_at_all(zelk, service):
    assert remote_path(zelk, service, env={"REMOTE-PATH": "/242855/1"}) == "/242855/1"
    assert remote_path(zelk, service) is None
    assert aql_filter(zelk, service, env={"AQL-FILTER": " "}) == " "  # blanks are a value
    assert aql_filter(zelk, service, "-f", "") is None


@pytest.mark.parametrize("line,expected", [
    ("Aql-Filter: /242855/1", "/242855/1"),
    ("AQL-FILTER: /242855/1", "/242855/1"),
    ("aql-filter: [1, 2]", None),
    ("aql-filter: {a: 1}", None),
    ("aql-filter: null", None),
    ("aql-filter: ~", None),
    ("aql-filter:", None),
    ("aql-filter: true", "true"),
    ("aql-filter: yes", "yes"),
    ("aql-filter: 1337", "1337"),
    ("aql-filter: 0x10", "16"),
    ("aql-filter: 0o17", "15"),
    ("aql-filter: 017", "15"),
    ("aql-filter: 0b101", "5"),
    ("aql-filter: 1_000", "1000"),
    ("aql-filter: _1", "_1"),
    ("aql-filter: 1_", "1"),
    ("aql-filter: 0x_10", "16"),
    ("aql-filter: -_1", "-1"),
    ("aql-filter: -1e-400", "-0"),
    ("aql-filter: 1e3", "1000"),
    ("aql-filter: 1.50", "1.5"),
    ("aql-filter: '0x10'", "0x10"),
    ('aql-filter: "1_000"', "1_000"),
    ("aql-filter: 2024-01-02", "2024-01-02 00:00:00 +0000 UTC"),
    ("aql-filter: '2024-01-02'", "2024-01-02"),
    ("aql-filter: a <b> & \"c\"", 'a <b> & "c"'),
])
def test_yaml_values(zelk, service, home, line, expected):
    (home / ".zelk.yaml").write_text(line + "\n")
    assert aql_filter(zelk, service) == expected


def test_option_text_is_escaped_in_the_envelope(zelk, service, home):
    (home / ".zelk.yaml").write_text("aql-filter: a <b> & \"c\"\n")
    result = zelk("run", "filter", env=service.env())
    assert b'"options":{"aql-filter":"a \\u003cb\\u003e \\u0026 \\"c\\""}' in result.out


@pytest.mark.parametrize("content,expected", [
    ("defaults: &d {aql-filter: /1/2, x: 1}\n<<: *d\n", "/1/2"),
    ("defaults: &d {aql-filter: /1/2}\naql-filter: written\n<<: *d\n", "written"),
    ("a: &a {aql-filter: /a}\nb: &b {aql-filter: /b}\n<<: [*a, *b]\n", "/a"),
    ("a: &a {x: 1}\naql-filter: /1/2\n<<: [*a, text]\n", None),
    ("<<: text\naql-filter: /1/2\n", None),
])
@pytest.mark.parametrize("where", ["home", "--config"])
def test_yaml_merge_keys(zelk, service, home, tmp_path, content, expected, where):
    if where == "home":
        (home / ".zelk.yml").write_text(content)
        assert aql_filter(zelk, service) == expected
    else:
        (tmp_path / "settings.yaml").write_text(content)
        assert aql_filter(zelk, service, "--config", str(tmp_path / "settings.yaml")) == expected


@pytest.mark.parametrize("tail,expected", [
    (" x", None),
    ("}", None),
    (",", None),
    ("\nx\n", None),
    ("\n---x\n", None),
    ("\n---\n[1, 2\n", None),
    ("  # comment\n\n", "/1/2"),
    ("\n--- x\n", "/1/2"),
])
def test_only_comments_and_documents_follow_a_yaml_top_level(zelk, service, home, tail, expected):
    (home / ".zelk.yaml").write_text('{"remote-path": "/1/2"}' + tail)
    assert remote_path(zelk, service) == expected


# One file per format given with --config, and the text it gives remote-path.
FORMATS = [
    ("settings.yaml", "aql-filter: /1/yaml\n", "/1/yaml"),
    ("settings.yml", "aql-filter: 0x10\n", "16"),
    ("settings.json", '{"aql-filter": "/242855/1/0"}', "/242855/1/0"),
    ("settings.json", '{"Aql-Filter": 1337}', "1337"),
    ("settings.json", '{"aql-filter": 1.5e3}', "1500"),
    ("settings.json", "aql-filter: /1/yaml\n", None),
    ("settings.toml", 'aql-filter = "/1/toml"\n', "/1/toml"),
    ("settings.toml", "aql-filter = 2024-01-02\n", "2024-01-02 00:00:00 +0000 UTC"),
    ("settings.toml", '[table]\naql-filter = "/1/toml"\n', None),
    ("settings.hcl", 'aql-filter = "/1/hcl" # comment\nblock "x" {\n  a = [1, 2]\n}\n', "/1/hcl"),
    ("settings.tfvars", "aql-filter = <<EOF\n/1/heredoc\nEOF\n", "/1/heredoc\n"),
    ("settings.hcl", "aql-filter = var.x\n", None),
    ("settings.properties", "aql-filter=/1/properties\n", "/1/properties"),
    ("settings.props", "aql-filter : /1/props\n", "/1/props"),
    ("settings.prop", "aql-filter /1/prop\n", "/1/prop"),
    ("settings.properties", "aql-filter.x=/1/nested\n", None),
    ("settings.env", "AQL_FILTER=/1/env\n", None),
    ("settings.dotenv", "aql-filter=/1/dotenv\n", None),
    ("settings.ini", "aql-filter = /1/ini\n[section]\naql-filter = /2/ini\n", None),
    ("settings.YAML", "aql-filter: /1/yaml\n", None),
    ("settings.conf", "aql-filter: /1/yaml\n", None),
    ("settings", "aql-filter: /1/yaml\n", None),
    ("settings.", "aql-filter: /1/yaml\n", None),
]


@pytest.mark.parametrize("name,content,expected", FORMATS)
def test_config_file_formats(zelk, service, tmp_path, name, content, expected):
    (tmp_path / name).write_text(content)
    assert aql_filter(zelk, service, cwd=tmp_path) is None  # no file without --config
    assert aql_filter(zelk, service, f"--config=./{name}", cwd=tmp_path) == expected
    assert aql_filter(zelk, service, "-c", str(tmp_path / name)) == expected


def test_config_is_never_read_from_the_home_directory_with_a_dot_zelk_name(zelk, service, home):
    (home / ".zelk").write_text("remote-path: /1/bare\n")
    assert remote_path(zelk, service) == "/1/bare"
    assert remote_path(zelk, service, "-c", str(home / ".zelk")) is None
    assert remote_path(zelk, service, "--config=") == "/1/bare"


@pytest.mark.parametrize("files,expected", [
    ({".zelk.json": '{"remote-path": "/1/json"}', ".zelk.yaml": "remote-path: /1/yaml\n"}, "/1/json"),
    ({".zelk.toml": 'remote-path = "/1/toml"\n', ".zelk.yaml": "remote-path: /1/yaml\n"}, None),
    ({".zelk.yml": "remote-path: /1/yml\n", ".zelk": "remote-path: /1/bare\n"}, "/1/yml"),
    ({".zelk.ini": "remote-path: /1/ini-as-yaml\n", ".zelk": "remote-path: /1/bare\n"}, "/1/ini-as-yaml"),
    ({".zelk.properties": "remote-path=/1/p\n", ".zelk": "remote-path: /1/bare\n"}, None),
    ({".zelk.properties": "remote-path=/1/p\n", ".zelk.yaml": "remote-path: /1/yaml\n"}, "/1/yaml"),
    ({".zelk.env": "remote-path: /1/env-as-yaml\n"}, "/1/env-as-yaml"),
])
def test_search_takes_the_first_name_and_reads_it_as_yaml(zelk, service, home, files, expected):
    for name, content in files.items():
        (home / name).write_text(content)
    assert remote_path(zelk, service) == expected


def test_search_skips_directories_and_follows_links(zelk, service, home, tmp_path):
    (home / ".zelk.json").mkdir()
    (home / ".zelk.toml").symlink_to(tmp_path / "missing")
    target = tmp_path / "real.yaml"
    target.write_text("remote-path: /1/linked\n")
    (home / ".zelk.yaml").symlink_to(target)
    assert remote_path(zelk, service) == "/1/linked"


def test_home_directory_is_normalised(zelk, service, home):
    (home / ".zelk.yaml").write_text("remote-path: /1/normalised\n")
    messy = str(home) + "//./sub/.."
    (home / "sub").mkdir()
    assert remote_path(zelk, service, home=messy) == "/1/normalised"
    relative = os.path.relpath(home, home.parent)
    assert remote_path(zelk, service, home=relative, cwd=home.parent) == "/1/normalised"


@pytest.mark.parametrize("home_value", [None, ""])
def test_missing_home_directory(service, tmp_path, home_value):
    for words in (("version", "cli"), ("help",), ("read", "details", "-p", "/1/2"), ()):
        result = run_zelk(*words, home=home_value, env=service.env(HOME=home_value))
        assert (result.status, result.out, result.err) == (1, b"", b"Error: $HOME is not defined\n"), words
    result = run_zelk("--help", env={"HOME": home_value})
    assert result.status == 0 and result.out.startswith(b"zelk: An Ulvenor CLI application") and result.err == b""
    (tmp_path / "settings.yaml").write_text("remote-path: /1/2\n")
    result = run_zelk("-c", "./settings.yaml", "version", "cli", env={"HOME": home_value}, cwd=tmp_path)
    assert result.status == 0 and result.out.startswith(b'{"command":{"options":{},"query":["version","cli"]}')
    result = run_zelk("-c", "./settings.yaml", "read", "details", env=service.env(HOME=home_value), cwd=tmp_path)
    assert options(result) == {"remote-path": "/1/2"}


def test_config_and_silent_are_never_taken_from_environment_or_file(zelk, service, home):
    (home / ".zelk.yaml").write_text("remote-path: /1/2\nsilent: true\nconfig: /nonexistent.yaml\n")
    result = zelk("read", "details", env=service.env(SILENT="true", CONFIG="/nonexistent.yaml"))
    assert options(result) == {"remote-path": "/1/2"}


def brackets(count, inner=""):
    return "[" * count + inner + "]" * count


def nested(depth):
    return "remote-path: /1/2\na: " + "[" * depth + "]" * depth + "\n"


# Files that must neither crash nor hang zelk, and give no values and no message.
HOSTILE = [
    (".zelk.yaml", "a: " + "[" * 100000 + "\n"),
    (".zelk.yaml", nested(100000)),
    (".zelk.yaml", "".join(" " * i + "k:\n" for i in range(3000))),
    (".zelk.yaml", bytes(range(256)) * 64),
    (".zelk.yaml", ""),
    (".zelk.yaml", "remote-path: /1/2\n" + "#" * (100 << 20)),
    ("x.json", '{"remote-path": "/1/2", "a": ' + "[" * 100000 + "]" * 100000 + "}"),
    ("x.toml", 'remote-path = "/1/2"\n[' + ".".join(["a"] * 100000) + "]\n"),
    ("x.toml", 'remote-path = "/1/2"\na = ' + "[" * 100000 + "]" * 100000 + "\n"),
    ("x.hcl", 'remote-path = "/1/2"\na = ' + "{" * 100000 + "}" * 100000 + "\n"),
    ("x.properties", "remote-path=/1/2\n" + "a" + "." * 100000 + "=1\n"),
    ("x.env", bytes(range(256)) * 64),
    ("x.ini", bytes(range(256)) * 64),
    ("x.json", ""),
    # 3,000 merges of one mapping of 3,000 members: 84 KB whose copies would take 850 MB.
    (".zelk.yaml", "remote-path: /1/2\nbase: &b {" + ", ".join(f"k{i}: {i}" for i in range(3000)) + "}\n"
     + "".join(f"m{n}: {{<<: *b}}\n" for n in range(3000))),
    # Each alias nests the one before it: 300,000 levels through 5,000 short lines.
    (".zelk.yaml", "remote-path: /1/2\na0: &a0 []\n"
     + "".join(f"a{i}: &a{i} {brackets(60, f'*a{i - 1}')}\n" for i in range(1, 5000))),
]


@pytest.mark.parametrize("name,content", HOSTILE, ids=[f"{n}-{i}" for i, (n, _) in enumerate(HOSTILE)])
def test_hostile_files_give_no_values_and_no_message(zelk, service, home, name, content):
    path = home / name
    if isinstance(content, str):
        content = content.encode()
    path.write_bytes(content)
    words = () if name.startswith(".zelk") else ("-c", str(path))
    result = zelk("read", "details", *words, env=service.env(), timeout=30)
    assert_required_error(result)
    assert service.requests == []


# Deepest nesting a configuration file may have, counting the top-level map as the first level.
MAX_DEPTH = 64



def yaml_block_maps(levels):
    return "remote-path: /1/2\n" + "".join("  " * i + "a:\n" for i in range(levels - 1)) + "  " * (levels - 1) + "b: 1\n"


def hcl_blocks(levels):
    """Blocks without labels (a list and a map each), then at least one list for the rest."""
    blocks = (levels - 2) // 2
    return ('remote-path = "/1/2"\n' + "b {\n" * blocks + f"x = {brackets(levels - 1 - 2 * blocks)}\n"
            + "}\n" * blocks)


# Each shape gives a file of remote-path /1/2 and a value nested to the given number of levels.
DEEP_FILES = {
    "yaml-lists": ("yaml", lambda n: f"remote-path: /1/2\na: {brackets(n - 1)}\n"),
    "yaml-maps": ("yaml", yaml_block_maps),
    "yaml-alias": ("yaml", lambda n: f"a: &x {brackets(n - 2)}\nremote-path: /1/2\nb: [*x]\n"),
    # A mapping x of n - 2 levels (n - 1 where it stands) gives its members to a mapping of
    # the third level, or to m, which an alias then places at the third level.
    "yaml-merge": ("yaml", lambda n: f"a: &x {{b: {brackets(n - 3)}}}\nremote-path: /1/2\nc: {{d: {{<<: *x}}}}\n"),
    "yaml-merge-list": ("yaml",
                        lambda n: f"a: &x {{b: {brackets(n - 3)}}}\nremote-path: /1/2\nc: {{d: {{<<: [*x]}}}}\n"),
    "yaml-merged-alias": ("yaml",
                          lambda n: f"a: &x {{b: {brackets(n - 3)}}}\nm: &m {{<<: *x}}\nremote-path: /1/2\nc: [*m]\n"),
    "yaml-merged-list-alias": (
        "yaml", lambda n: f"a: &x {{b: {brackets(n - 3)}}}\nm: &m {{<<: [*x]}}\nremote-path: /1/2\nc: [*m]\n"),
    "json-arrays": ("json", lambda n: f'{{"remote-path": "/1/2", "a": {brackets(n - 1)}}}'),
    "json-objects": ("json", lambda n: '{"remote-path": "/1/2", ' + '"a": {' * (n - 1) + "}" * n),
    "toml-arrays": ("toml", lambda n: f'remote-path = "/1/2"\na = {brackets(n - 1)}\n'),
    "toml-inline-tables": ("toml", lambda n: 'remote-path = "/1/2"\na = ' + "{a = " * (n - 1) + "1" + "}" * (n - 1)),
    "toml-headers": ("toml", lambda n: 'remote-path = "/1/2"\n[' + ".".join("a" * (n - 1)) + "]\n"),
    "toml-table-arrays": ("toml", lambda n: f'remote-path = "/1/2"\n[[a]]\n[[a.b]]\nc = {brackets(n - 5)}\n'),
    "hcl-lists": ("hcl", lambda n: f'remote-path = "/1/2"\na = {brackets(n - 1)}\n'),
    "hcl-objects": ("hcl", lambda n: 'remote-path = "/1/2"\na = ' + "{a = " * (n - 1) + "1" + "}" * (n - 1) + "\n"),
    "hcl-blocks": ("hcl", hcl_blocks),
    "hcl-labelled-block": ("hcl", lambda n: f'remote-path = "/1/2"\nb "l" {{\nx = {brackets(n - 4)}\n}}\n'),
    "properties": ("properties", lambda n: "remote-path=/1/2\n" + ".".join("a" * n) + "=1\n"),
}
# A sanitized or emulated binary keeps its default stack.
SMALL_STACK = None if os.environ.get("ZELK_SANITIZED") == "1" or WRAPPER else 128 << 10


@pytest.mark.parametrize("levels", [MAX_DEPTH, MAX_DEPTH + 1], ids=["at-limit", "past-limit"])
@pytest.mark.parametrize("shape", DEEP_FILES)
def test_deep_files_are_read_or_dropped_with_a_small_stack(service, home, tmp_path, shape, levels):
    ext, content = DEEP_FILES[shape]
    path = tmp_path / f"deep.{ext}"
    path.write_text(content(levels))

    def small_stack():
        if SMALL_STACK:
            resource.setrlimit(resource.RLIMIT_STACK, (SMALL_STACK, SMALL_STACK))
    env = service.env(PATH=os.environ.get("PATH", "/usr/bin:/bin"), HOME=str(home))
    proc = subprocess.run(WRAPPER + [str(ZELK), "-c", str(path), "read", "details"], env=env,
                          capture_output=True, timeout=60, preexec_fn=small_stack)
    result = Result(proc)
    if levels <= MAX_DEPTH:
        assert options(result) == {"remote-path": "/1/2"}
    else:
        assert_required_error(result)
