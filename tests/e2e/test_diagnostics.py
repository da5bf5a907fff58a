"""A failed request says what to look at: on a refused TLS handshake the trace names the
roots trusted (and who named them) and the certificate the server presented; timings of
phases never reached say so; a library that cannot be loaded is named with its Debian
package. Seeing all this changes no verdict."""
import re
import socket
import threading

import pytest

from service import Authority, Service, fatal_message, json_answer, redirect
from trace_facts import REUSED_TIMING, TRACE_LINE

BASE = "/leet/search"
DETAILS = ("read", "details", "-p", "/1/2")
EXPIRY = r"\w{3} [ \d]\d \d\d:\d\d:\d\d \d{4} GMT"


def facts_of(err):
    """The trace facts of standard error, the fatal line left out."""
    return [m.group(1).decode() for m in map(TRACE_LINE.fullmatch, err.splitlines()) if m]


def fact(facts, prefix):
    found = [f for f in facts if f.startswith(prefix)]
    assert len(found) == 1, (prefix, facts)
    return found[0]


def refused_with_and_without_trace(zelk, service, **env):
    """Runs a request the TLS check refuses, untraced then traced: the same outcome; the traced facts."""
    plain = zelk(*DETAILS, env=service.env(**env))
    traced = zelk(*DETAILS, env=service.env(ZELK_TRACE="1", **env))
    assert (plain.status, plain.out) == (traced.status, traced.out) == (1, b""), traced
    assert fatal_message(traced.err.splitlines(keepends=True)[-1]) == fatal_message(plain.err)
    assert service.requests == []
    return facts_of(traced.err)


def test_refused_certificate_is_shown_with_the_roots_trusted(zelk, service):
    service.foreign_certificate = True
    facts = refused_with_and_without_trace(zelk, service)
    roots = fact(facts, "trusted roots: ")
    # SSL_CERT_DIR unset: the system's directories stay trusted beside the file.
    assert re.fullmatch(rf"trusted roots: {re.escape(str(service.ca.pem_path))} \(file, from SSL_CERT_FILE\)"
                        r"(, \S+ \(directory, the system's\))*", roots), roots
    host = service.origin[len("https://"):]
    assert re.fullmatch(rf"certificate presented: subject CN = {re.escape(host)}; "
                        rf"issuer CN = {re.escape(service.foreign_ca.common_name)}; expires {EXPIRY}",
                        fact(facts, "certificate presented: ")), facts
    assert re.fullmatch(r"timing: lookup \d+\.\d{3}ms, connect \d+\.\d{3}ms, handshake not reached, "
                        r"first byte not reached, total \d+\.\d{3}ms", fact(facts, "timing: ")), facts
    assert facts[-1].startswith("failed: request failed (create): ")


@pytest.mark.parametrize("variables,roots", [
    ({"SSL_CERT_FILE": "{tmp}/missing.pem"},
     r"{tmp}/missing.pem \(file, from SSL_CERT_FILE, nothing readable\)(, \S+ \(directory, the system's\))*"),
    ({"SSL_CERT_FILE": "{ca}", "SSL_CERT_DIR": "{tmp}/certs:{tmp}/absent"},
     r"{ca} \(file, from SSL_CERT_FILE\), {tmp}/certs \(directory, from SSL_CERT_DIR\), "
     r"{tmp}/absent \(directory, from SSL_CERT_DIR, nothing readable\)"),
    ({"SSL_CERT_FILE": None},
     r"\S+ \((file|directory), the system's\)(, \S+ \(directory, the system's\))?"),
], ids=["missing file", "file and directories", "the system's"])
def test_roots_say_where_they_came_from(zelk, service, tmp_path, variables, roots):
    (tmp_path / "certs").mkdir()
    service.foreign_certificate = True
    values = {"tmp": str(tmp_path), "ca": str(service.ca.pem_path)}
    env = {name: value.format(**values) if value else value for name, value in variables.items()}
    facts = refused_with_and_without_trace(zelk, service, **env)
    pattern = "trusted roots: " + roots.replace("{tmp}", re.escape(str(tmp_path))).replace(
        "{ca}", re.escape(str(service.ca.pem_path)))
    assert re.fullmatch(pattern, fact(facts, "trusted roots: ")), facts


def test_a_leaf_from_a_namesake_ca_stays_refused_when_traced(zelk, service, tmp_path_factory):
    impostor = Service(tmp_path_factory.mktemp("impostor"))
    try:
        impostor.ca = Authority(impostor.directory, "impostor-ca", common_name=service.ca.common_name)
        impostor.answer(json_answer('{"forged":true}'))
        result = zelk(*DETAILS, env=service.env(HTTPS_PROXY=impostor.proxy_url, ZELK_TRACE="1"))
        assert (result.status, result.out) == (1, b""), result
        assert impostor.requests == []
        assert f"issuer CN = {service.ca.common_name};" in fact(facts_of(result.err), "certificate presented: ")
    finally:
        impostor.close()


def test_a_handshake_that_succeeds_tells_no_failure_facts(zelk, service):
    service.answer(json_answer('{"a":1}'))
    result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1"))
    assert result.status == 0, result
    facts = facts_of(result.err)
    assert not any(f.startswith(("trusted roots:", "certificate presented:")) for f in facts), facts
    assert re.fullmatch(r"timing: lookup \d+\.\d{3}ms, connect \d+\.\d{3}ms, handshake \d+\.\d{3}ms, "
                        r"first byte \d+\.\d{3}ms, total \d+\.\d{3}ms", fact(facts, "timing: ")), facts


def refuse_one_tunnel(listener):
    conn, _ = listener.accept()
    with conn:
        conn.recv(65536)
        conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")


def test_phases_never_reached_or_not_had_say_so(zelk, service):
    # No connection at all: the proxy's port is closed.
    result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1", HTTPS_PROXY="http://127.0.0.1:1"))
    assert result.status == 1
    assert re.fullmatch(r"timing: lookup \d+\.\d{3}ms, connect not reached, handshake not reached, "
                        r"first byte not reached, total \d+\.\d{3}ms", fact(facts_of(result.err), "timing: "))
    # A proxy that refuses the tunnel: connected to it, no further.
    refuser = socket.create_server(("127.0.0.1", 0))
    threading.Thread(target=refuse_one_tunnel, args=(refuser,), daemon=True).start()
    try:
        result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1",
                                                HTTPS_PROXY=f"http://127.0.0.1:{refuser.getsockname()[1]}"))
    finally:
        refuser.close()
    assert result.status == 1 and fatal_message(result.err.splitlines(keepends=True)[-1]).endswith("403"), result
    assert re.fullmatch(r"timing: lookup \d+\.\d{3}ms, connect \d+\.\d{3}ms, handshake not reached, "
                        r"first byte not reached, total \d+\.\d{3}ms", fact(facts_of(result.err), "timing: "))
    # A hop on the same connection, then one to plain HTTP.
    service.answer(redirect(f"{BASE}/again"), redirect(f"{service.http_base}/plain"), json_answer("{}"))
    result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1"))
    assert result.status == 0, result
    timings = [f for f in facts_of(result.err) if f.startswith("timing: ")]
    assert len(timings) == 3, timings
    assert REUSED_TIMING.fullmatch(timings[1]), timings
    assert re.fullmatch(r"timing: lookup \d+\.\d{3}ms, connect \d+\.\d{3}ms, handshake none \(no TLS\), "
                        r"first byte \d+\.\d{3}ms, total \d+\.\d{3}ms", timings[2]), timings


def test_a_library_that_cannot_be_loaded_is_named_with_its_package(zelk, service, home, tmp_path):
    # An empty file found first by the loader cannot be loaded.
    libraries = tmp_path / "lib"
    libraries.mkdir()
    for name in ("libcurl.so.4", "libyaml-0.so.2"):
        (libraries / name).write_bytes(b"")
    env = service.env(LD_LIBRARY_PATH=str(libraries))
    result = zelk(*DETAILS, env=env)
    assert (result.status, result.out) == (1, b""), result
    message = fatal_message(result.err)
    # The loader's words follow the package.
    assert re.fullmatch(r'request failed \(create\): Get "[^"]+/meta/1/2": cannot load libcurl\.so\.4 '
                        r'\(Debian package libcurl4\): \S.*', message), message
    # A configuration file that cannot be read is passed over in silence; the trace tells why.
    (home / ".zelk.yaml").write_text("remote-path: /1/2\n")
    result = zelk("version", "cli", env={**env, "ZELK_TRACE": "1"})
    assert result.status == 0, result
    config = fact(facts_of(result.err), "config: ")
    assert "no values: yaml: cannot load libyaml-0.so.2 (Debian package libyaml-0-2): " in config, config
