"""Text from outside reaches standard error shown, not obeyed: on every road to it (the
framework's errors, the fatal line, the trace) raw C1 bytes (0x9b is CSI on an 8-bit
terminal), bytes that are not UTF-8 and the bidirectional controls (U+202E turns what
follows around) are escaped, while valid printable UTF-8 stays as it is."""
import os
import re

import pytest

from service import Answer, redirect



def raw(data):
    """A command-line word or environment value holding exactly these bytes."""
    return os.fsdecode(data)


def on_the_wire(data):
    """A head value that the fake service sends as exactly these bytes."""
    return data.decode("latin-1")


# What a terminal obeys: C0 but line feed and tab, DEL, C1, the bidirectional controls.
OBEYED = re.compile("[\x00-\x08\x0b-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069]")

# The bytes tried, and how every road shows them.
HOSTILE = b"\x9b" b"2J \xff\xfe \xe2\x80\xae" b"evil \xe2\x81\xa6 caf\xc3\xa9"
SHOWN = "\\x9b2J \\xff\\xfe \\u202eevil \\u2066 caf\u00e9"

# (road, command-line words, answers to script, extra environment, a line standard error holds)
ROADS = [
    ("unknown flag", ["read", "details", "--" + raw(HOSTILE)], [], {},
     f"Error: unknown flag: --{SHOWN}"),
    ("unknown shorthand", ["read", "details", "-" + raw(b"\x9b")], [], {},
     "Error: unknown shorthand flag: '\\x9b' in -\\x9b"),
    ("invalid boolean", ["version", "cli", "--silent=" + raw(HOSTILE)], [], {},
     f'Error: invalid argument "{SHOWN}" for "-s, --silent" flag: '),
    ("unknown command", [raw(HOSTILE)], [], {},
     f'Error: unknown command "{SHOWN}" for "zelk"'),
    ("unknown help topic", ["help", raw(b"\xe2\x80\xae" b"x"), "ok"], [], {},
     'Unknown help topic ["\\u202ex" `ok`]'),
    ("fatal line: saved name", ["create", "download", "-p", "/1/2", "-l", "/nowhere"],
     [Answer(headers=[("filename", on_the_wire(HOSTILE))], body=b"x")], {},
     f"save failed (create): open /nowhere/{SHOWN}: no such file or directory"),
    ("fatal line: unusable location", ["read", "details", "-p", "/1/2"],
     [redirect(on_the_wire(b"https://h:9x/" + HOSTILE))], {},
     f'failed to parse Location header "https://h:9x/{SHOWN}": invalid port ":9x" after host'),
    ("trace: head line", ["read", "details", "-p", "/1/2"],
     [Answer(headers=[("X-Note", on_the_wire(HOSTILE))], body=b"{}")], {"ZELK_TRACE": "1"},
     f"< X-Note: {SHOWN}"),
    ("trace: unusable value", ["version", "cli"], [], {"ZELK_TRACE": raw(HOSTILE)},
     f'zelk-trace: ignoring ZELK_TRACE="{SHOWN}": not 0, 1, false, true or an absolute path'),
]


@pytest.mark.parametrize("road,words,answers,env,line", ROADS, ids=[c[0] for c in ROADS])
def test_outside_text_reaches_standard_error_escaped(zelk, service, road, words, answers, env, line):
    if answers:
        service.answer(*answers)
    result = zelk(*words, env=service.env(**env))
    text = result.err.decode("utf-8")  # valid UTF-8 throughout
    assert not OBEYED.search(text), text
    assert line in text, text
