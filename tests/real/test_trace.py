"""The trace (ZELK_TRACE) against real servers: HTTP/2 and TLS facts from nginx, a redirect
to a second host, gzip, squid and NO_PROXY, and a proxy that wants credentials."""
import base64
import json
import re

import pytest

from lab import (AUTH_PROXY_PORT, BASE, DETAILS, ORIGIN_HOST, PROXY_PASSWORD, PROXY_USER, SECOND_HOST,
                 SQUID_PORT, TLS12_ADDRESS)
from trace_facts import REUSED_TIMING, after, expiry_of, facts_of, request_facts

SQUID = f"http://127.0.0.1:{SQUID_PORT}"


def traced(zelk, tmp_path, *words, env=None):
    """Runs zelk untraced, then with the trace appended to a file; checks that both runs
    print the same bytes and returns the facts of the trace."""
    plain = zelk(*words, env=env)
    trace = tmp_path / "trace.log"
    trace.unlink(missing_ok=True)
    result = zelk(*words, env={**(env or {}), "ZELK_TRACE": str(trace)})
    assert (result.status, result.out, result.err) == (plain.status, plain.out, plain.err)
    assert result.status == 0, result
    return facts_of(trace.read_bytes())


def test_http2_tls_redirect_to_a_second_host_and_gzip(lab, zelk, tmp_path):
    facts = traced(zelk, tmp_path, "read", "details", "-p", "/away/1")
    found = after(
        facts,
        f"request 1: GET https://{ORIGIN_HOST}{BASE}/meta/away/1",
        "route: direct (no HTTPS_PROXY or https_proxy set)",
        f"> GET {BASE}/meta/away/1 HTTP/2", "< HTTP/2 30", "connection: 127.0.0.1 port 443 (new)",
        "tls: ", "certificate: ", "received: ", "timing: ",
        f"redirect: to https://{SECOND_HOST}", "request 2: GET", "route: direct",
        "< HTTP/2 200", "< content-encoding: gzip", "connection: ", "tls: ", "certificate: ", "received: ")
    assert re.fullmatch(r"tls: TLSv1\.3, cipher \S+, ALPN h2", found[5]), found[5]
    assert found[6] == certificate_fact(lab)
    # Another host name, so a connection of its own (the lab's one certificate names both).
    assert found[14] == "connection: 127.0.0.1 port 443 (new)", found[14]
    content = int(re.search(r", (\d+) content bytes", found[-1]).group(1))
    assert found[-1].endswith(f", {len(DETAILS)} after decoding") and content < len(DETAILS) / 2, found[-1]


def certificate_fact(lab):
    """The certificate fact of a new connection to any of the lab's names (one certificate)."""
    return (f"certificate: subject CN = {ORIGIN_HOST}; issuer CN = zelk real-server lab CA; "
            f"expires {expiry_of(lab.authority.leaf)}")


# Values that change from run to run, or with the nginx build.
VARYING = [(re.compile(r"< (server|date|last-modified|etag): .*"), r"< \1: *"),
           (re.compile(r"received: \d+ head bytes, \d+ content bytes"), "received: * head bytes, * content bytes")]


def test_a_reused_connection_tells_no_tls_again(lab, zelk, tmp_path):
    facts = traced(zelk, tmp_path, "read", "details", "-p", "/up/1")
    first = request_facts(facts, 1)
    assert first[-6:-3] == ["connection: 127.0.0.1 port 443 (new)", first[-5], certificate_fact(lab)], first
    assert re.fullmatch(r"tls: TLSv1\.3, cipher \S+, ALPN h2", first[-5]), first
    second = request_facts(facts, 2)
    assert REUSED_TIMING.fullmatch(second[-1]), second[-1]
    second = second[:-1]
    for pattern, replacement in VARYING:
        second = [pattern.sub(replacement, fact) for fact in second]
    assert second == [
        f"request 2: GET https://{ORIGIN_HOST}{BASE}/meta/242855/1",
        "route: direct (no HTTPS_PROXY or https_proxy set)",
        f"> GET {BASE}/meta/242855/1 HTTP/2",
        f"> Host: {ORIGIN_HOST}",
        "> user-agent: ZELK-CLI/0.1.1 linux/arm",
        f"> referer: https://{ORIGIN_HOST}{BASE}/meta/up/1",
        "> accept-encoding: gzip",
        "< HTTP/2 200 ",
        "< server: *",
        "< date: *",
        "< content-type: application/json",
        "< last-modified: *",
        "< etag: *",
        "< content-encoding: gzip",
        "connection: 127.0.0.1 port 443 (reused)",
        f"received: * head bytes, * content bytes, {len(DETAILS)} after decoding",
    ]


def test_tls_1_2(lab, origin, zelk, tmp_path):
    origin(TLS12_ADDRESS)
    facts = traced(zelk, tmp_path, "read", "details", "-p", "/242855/1")
    (tls,) = [fact for fact in facts if fact.startswith("tls: ")]
    assert re.fullmatch(r"tls: TLSv1\.2, cipher \S+, ALPN h2", tls), tls


ROUTES = [
    ("proxied", "example.invalid", f"route: through proxy {SQUID} from HTTPS_PROXY"),
    ("domain", ".ulvenor.online", "route: direct (matched by NO_PROXY=.ulvenor.online)"),
    ("star", "*", "route: direct (matched by NO_PROXY=*)"),
]


@pytest.mark.parametrize("name,no_proxy,route", ROUTES, ids=[c[0] for c in ROUTES])
def test_route_through_squid_or_no_proxy(lab, zelk, tmp_path, name, no_proxy, route):
    facts = traced(zelk, tmp_path, "read", "details", "-p", "/242855/1",
                   env={"HTTPS_PROXY": SQUID, "NO_PROXY": no_proxy})
    assert route in facts, facts
    connects = [fact for fact in facts if fact.startswith("> CONNECT ")]
    assert connects == ([f"> CONNECT {ORIGIN_HOST}:443 HTTP/1.1"] if name == "proxied" else [])


def test_proxy_credentials_never_appear(lab, zelk, tmp_path):
    proxy = f"http://{PROXY_USER}:{PROXY_PASSWORD}@127.0.0.1:{AUTH_PROXY_PORT}"
    facts = traced(zelk, tmp_path, "read", "details", "-p", "/242855/1", env={"https_proxy": proxy})
    after(facts, f"route: through proxy http://127.0.0.1:{AUTH_PROXY_PORT} from https_proxy, "
                 "credentials <redacted>",
          "> CONNECT ", "> Proxy-Authorization: <redacted>", "< HTTP/1.", "< HTTP/2 200")
    text = "\n".join(facts)
    basic = base64.b64encode(f"{PROXY_USER}:{PROXY_PASSWORD}".encode()).decode()
    for secret in (PROXY_USER, PROXY_PASSWORD, basic):
        assert secret not in text
    assert json.loads(DETAILS)["name"] not in text  # no content either
