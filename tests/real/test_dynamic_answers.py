"""Dynamic answers without content-length through real servers (dynamic.py): nginx with
keepalive_timeout 0 and keepalive_requests 1, apache2 proxying, nginx reloaded and
apache2 restarted gracefully while an answer streams, over HTTP/2 and HTTP/1.1. A whole
answer is a success whatever the connection does after it; an answer whose upstream
broke off is refused, however the server in front ends it. Each is checked to have
gone over the protocol its row names (the trace's status line)."""
import json
import subprocess
import time

import pytest

from conftest import ZELK
from dynamic import APACHE_H1, APACHE_H2, CUT_PART, NGINX_SETUPS, STREAMED
from trace_facts import facts_of

# Over HTTP/2, nginx with keepalive_timeout 0 or keepalive_requests 1 (GOAWAY before the
# head), nginx reloaded and apache2 restarted gracefully (GOAWAY mid-answer) all end a
# whole answer with GOAWAY NO_ERROR and a close after END_STREAM.
SETUPS = [
    *[(f"nginx {name}, {proto}", address, proto)
      for name, (h2, h1, _) in NGINX_SETUPS.items() if name != "defaults"
      for proto, address in (("h2", h2), ("http/1.1", h1))],
    ("apache2 proxied, h2", APACHE_H2, "h2"),
    ("apache2 proxied, http/1.1", APACHE_H1, "http/1.1"),
]
MID_ANSWER = [
    ("nginx reloaded, h2", NGINX_SETUPS["defaults"][0], "h2", "reload_nginx"),
    ("nginx reloaded, http/1.1", NGINX_SETUPS["defaults"][1], "http/1.1", "reload_nginx"),
    ("apache2 graceful restart, h2", APACHE_H2, "h2", "restart_apache_gracefully"),
    ("apache2 graceful restart, http/1.1", APACHE_H1, "http/1.1", "restart_apache_gracefully"),
]


def rows(table):
    return [pytest.param(*row, id=row[0]) for row in table]


def words(command, path, out):
    if command == "download":
        return ["create", "download", "-p", path, "-l", str(out)]
    return ["read", "details", "-p", path]


def start(lab, tmp_path, command, path):
    """Starts zelk on `path`; the process, its download directory and its trace file."""
    out = tmp_path / "out"
    out.mkdir()
    trace = tmp_path / "trace"
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": str(tmp_path), "SSL_CERT_FILE": str(lab.ca_file),
           "ZELK_TRACE": str(trace)}
    proc = subprocess.Popen([str(ZELK), *words(command, path, out)], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    return proc, out, trace


def finish(proc):
    stdout, stderr = proc.communicate(timeout=60)
    return proc.returncode, stdout, stderr


def assert_protocol(trace, proto):
    status_lines = [f for f in facts_of(trace.read_bytes()) if f.startswith("< HTTP/")]
    assert status_lines and status_lines[-1].startswith("< HTTP/2 " if proto == "h2" else "< HTTP/1.1 "), \
        status_lines


def assert_whole(result, command, out):
    status, stdout, stderr = result
    assert (status, stderr) == (0, b""), result
    if command == "download":
        assert [p.read_bytes() for p in out.iterdir()] == [STREAMED]
    else:
        assert json.loads(stdout)["result"]["body"] == json.loads(STREAMED)


@pytest.mark.parametrize("command", ["download", "details"])
@pytest.mark.parametrize("name,address,proto", rows(SETUPS))
def test_dynamic_answer_without_length_is_whole(lab, dynamic, origin, tmp_path, command, name, address, proto):
    origin(address)
    proc, out, trace = start(lab, tmp_path, command, "/x/whole")
    result = finish(proc)
    assert_protocol(trace, proto)
    assert_whole(result, command, out)


@pytest.mark.parametrize("command", ["download", "details"])
@pytest.mark.parametrize("name,address,proto,operation", rows(MID_ANSWER))
def test_answer_streaming_through_a_reload_is_whole(lab, dynamic, origin, tmp_path, command, name, address, proto,
                                                    operation):
    origin(address)
    proc, out, trace = start(lab, tmp_path, command, "/x/slow")
    time.sleep(0.3)  # the answer streams for about a second
    assert proc.poll() is None
    getattr(dynamic, operation)()
    result = finish(proc)
    assert_protocol(trace, proto)
    assert_whole(result, command, out)


@pytest.mark.parametrize("command", ["download", "details"])
@pytest.mark.parametrize("name,address,proto", rows(SETUPS))
def test_answer_whose_upstream_broke_off_is_refused(lab, dynamic, origin, tmp_path, command, name, address, proto):
    origin(address)
    proc, out, trace = start(lab, tmp_path, command, "/x/cut")
    status, stdout, stderr = finish(proc)
    assert_protocol(trace, proto)
    assert (status, stdout) == (1, b""), (status, stdout, stderr)
    stage = b"save failed (write): " if command == "download" else b"response failed (read): "
    assert stage in stderr, stderr
    if command == "download":
        (saved,) = [p.read_bytes() for p in out.iterdir()]
        assert STREAMED.startswith(saved) and len(saved) <= len(CUT_PART)
    else:
        assert list(out.iterdir()) == []
