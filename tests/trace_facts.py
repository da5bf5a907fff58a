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


def expiry_of(certificate):
    """The end of a certificate's validity (a cryptography x509 certificate) as the trace's
    certificate fact writes it, OpenSSL's form: "Feb  2 04:58:57 2027 GMT"."""
    when = getattr(certificate, "not_valid_after_utc", None) or certificate.not_valid_after
    months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
    return f"{months[when.month - 1]} {when.day:2d} {when:%H:%M:%S} {when.year} GMT"


# A request's timing fact; a reused connection made no connection and no handshake.
TIMING = re.compile(r"timing: lookup \d+\.\d{3}ms, connect \d+\.\d{3}ms, handshake \d+\.\d{3}ms, "
                    r"first byte \d+\.\d{3}ms, total \d+\.\d{3}ms")
REUSED_TIMING = re.compile(r"timing: lookup \d+\.\d{3}ms, connect none \(reused connection\), "
                           r"handshake none \(reused connection\), "
                           r"first byte \d+\.\d{3}ms, total \d+\.\d{3}ms")


def request_facts(facts, number):
    """The facts of request `number`: from its "request N: " fact up to the next request's."""
    start = next(i for i, fact in enumerate(facts) if fact.startswith(f"request {number}: "))
    end = next((i for i, fact in enumerate(facts) if fact.startswith(f"request {number + 1}: ")), len(facts))
    return facts[start:end]


def head_bytes(facts):
    """The bytes of the heads received among `facts`: each "< " line with its CR LF, and the
    blank line ending each head."""
    lines = [fact[2:] for fact in facts if fact.startswith("< ")]
    heads = sum(line.startswith("HTTP/") for line in lines)
    return sum(len(line.encode()) + 2 for line in lines) + 2 * heads
