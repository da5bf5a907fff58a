"""Reading a trace (ZELK_TRACE) back, for the end-to-end and the real-server suites: each
line is "zelk-trace: ", the milliseconds since start and one fact."""
import re

TRACE_LINE = re.compile(rb"zelk-trace: \+\d+\.\d{3}ms (.*)")


def facts_of(text):
    """The facts of a trace (its bytes); every line must be a trace line, ended by a line feed."""
    facts = []
    for line in text.split(b"\n")[:-1]:
        match = TRACE_LINE.fullmatch(line)
        assert match, line
        facts.append(match.group(1).decode())
    assert text.endswith(b"\n") or not text
    return facts


def after(facts, *prefixes):
    """The facts that start with each prefix, found in this order; fails when one is missing."""
    found, at = [], 0
    for prefix in prefixes:
        while at < len(facts) and not facts[at].startswith(prefix):
            at += 1
        assert at < len(facts), f"no {prefix!r} after {found[-1:]!r} in {facts}"
        found.append(facts[at])
        at += 1
    return found
