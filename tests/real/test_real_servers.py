"""zelk against real servers: nginx as the service (HTTP/2 and HTTP/1.1, TLS 1.2 and 1.3,
gzip, redirects, a large download), squid and tinyproxy as proxies. Every claim is
checked in the server's or proxy's own log as well as in zelk's output."""
import hashlib
import json

import pytest

from lab import (AUTH_PROXY_PORT, BASE, DETAILS, DOWNLOAD_NAME, H1_ADDRESS, H2_ADDRESS, LARGE_HEAD_ADDRESS,
                 LONG_PATH_DETAILS, ORIGIN_HOST, PLAIN_HOST, PROXY_PASSWORD, PROXY_USER, SECOND_HOST, SQUID_PORT,
                 TINYPROXY_PORT, TLS12_ADDRESS)

AGENT = "ZELK-CLI/0.1.1 linux/arm"
SQUID = f"http://127.0.0.1:{SQUID_PORT}"
TINYPROXY = f"http://127.0.0.1:{TINYPROXY_PORT}"


def body_of(result):
    assert result.status == 0, result
    assert result.err == b"", result
    return json.loads(result.out)["result"]["body"]


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


# Protocols and request fields ----------------------------------------------

LISTENERS = [
    # (listener, address, TLS versions it may pick, protocol nginx must log)
    ("h2", H2_ADDRESS, ("TLSv1.3",), "HTTP/2.0"),
    ("http/1.1 only", H1_ADDRESS, ("TLSv1.3",), "HTTP/1.1"),
    ("TLS 1.2 only", TLS12_ADDRESS, ("TLSv1.2",), "HTTP/2.0"),
]


@pytest.mark.parametrize("name,address,tls,protocol", LISTENERS, ids=[x[0] for x in LISTENERS])
def test_protocol_and_request_fields(lab, origin, zelk, tmp_path, name, address, tls, protocol):
    origin(address)
    mark = lab.mark()
    assert body_of(zelk("read", "details", "-p", "/242855/1")) == json.loads(DETAILS)
    saved = body_of(zelk("create", "download", "-p", "/242855/1", "-l", str(tmp_path)))
    assert saved == {"filename": f"{tmp_path}/{DOWNLOAD_NAME}"}

    details, download = lab.requests_since(mark)
    for record in (details, download):
        assert record["server_addr"] == address
        assert record["host"] == ORIGIN_HOST
        assert record["ssl_protocol"] in tls
        assert record["server_protocol"] == protocol
        # ALPN offered h2 and http/1.1; nginx picked h2 wherever it has it.
        assert record["ssl_alpn_protocol"] == ("h2" if protocol == "HTTP/2.0" else "http/1.1")
        assert record["http_user_agent"] == AGENT
        assert record["http_accept_encoding"] == "gzip"
        assert record["http_referer"] == "-"
        assert record["http_proxy_connection"] == "-"
    assert details["request"] == f"GET {BASE}/meta/242855/1 {protocol}"
    assert details["http_accept"] == "-"
    assert download["request"] == f"GET {BASE}/zip/242855/1 {protocol}"
    assert download["http_accept"] == "application/octet-stream"


def test_gzip_answer_is_printed_decoded(lab, zelk):
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/242855/1")
    assert body_of(result)["name"] == "real item"
    (record,) = lab.requests_since(mark)
    assert record["sent_http_content_encoding"] == "gzip"
    assert int(record["body_bytes_sent"]) < len(DETAILS) / 2
    assert b'"x' + b"x" * 399 in result.out


# Redirects -------------------------------------------------------------------

def test_nine_redirects_are_followed(lab, zelk):
    mark = lab.mark()
    assert body_of(zelk("read", "details", "-p", "/hops/9")) == {"hops": "done"}
    records = lab.requests_since(mark)
    assert [r["request"].split()[1] for r in records] == [f"{BASE}/meta/hops/{n}" for n in range(9, -1, -1)]
    assert [r["status"] for r in records] == ["302"] * 9 + ["200"]
    # Each hop names the address it came from; the first names none.
    assert [r["http_referer"] for r in records] == ["-"] + [
        f"https://{ORIGIN_HOST}{BASE}/meta/hops/{n}" for n in range(9, 0, -1)]
    assert {r["http_user_agent"] for r in records} == {AGENT}


def test_tenth_redirect_is_refused(lab, zelk):
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/hops/10")
    assert result.status == 1
    assert result.out == b""
    assert result.err.rstrip().endswith(
        f'request failed (create): Get "https://{ORIGIN_HOST}{BASE}/meta/hops/0": '
        "stopped after 10 redirects".encode())
    records = lab.requests_since(mark)
    assert len(records) == 10
    assert records[-1]["request"].split()[1] == f"{BASE}/meta/hops/1"


def test_relative_location_with_dot_segments(lab, zelk):
    mark = lab.mark()
    assert body_of(zelk("read", "details", "-p", "/up/1")) == json.loads(DETAILS)
    assert [r["request"].split()[1] for r in lab.requests_since(mark)] == [
        f"{BASE}/meta/up/1", f"{BASE}/meta/242855/1"]


def test_redirect_to_a_second_host(lab, zelk):
    mark = lab.mark()
    assert body_of(zelk("read", "details", "-p", "/away/1")) == json.loads(DETAILS)
    first, second = lab.requests_since(mark)
    assert first["host"] == ORIGIN_HOST
    assert second["host"] == SECOND_HOST
    assert second["server_protocol"] == "HTTP/2.0"
    assert second["http_referer"] == f"https://{ORIGIN_HOST}{BASE}/meta/away/1"


def test_https_to_http_hop_goes_through_http_proxy_without_referer(lab, zelk):
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/plain/1", env={"HTTP_PROXY": SQUID})
    assert body_of(result) == json.loads(DETAILS)
    first, second = lab.requests_since(mark)
    assert first["host"] == ORIGIN_HOST and first["ssl_protocol"] != "-"
    assert first["http_via"] == "-"
    assert second["host"] == PLAIN_HOST and second["ssl_protocol"] == "-"
    assert second["http_referer"] == "-"
    assert second["http_user_agent"] == AGENT
    assert "squid" in second["http_via"]
    squid = lab.since(mark, "squid-access.log")
    assert f"GET http://{PLAIN_HOST}{BASE}/meta/242855/1" in squid
    assert "CONNECT" not in squid


# Large downloads, directly and through each proxy ------------------------------

PROXIES = [
    ("direct", {}, None),
    ("squid", {"HTTPS_PROXY": SQUID}, "squid-access.log"),
    ("tinyproxy", {"https_proxy": TINYPROXY}, "tinyproxy.log"),
    ("tinyproxy with password",
     {"HTTPS_PROXY": f"http://{PROXY_USER}:{PROXY_PASSWORD}@127.0.0.1:{AUTH_PROXY_PORT}"},
     "tinyproxy-auth.log"),
]


@pytest.mark.parametrize("name,env,proxy_log", PROXIES, ids=[p[0] for p in PROXIES])
def test_large_download_is_byte_exact(lab, zelk, tmp_path, name, env, proxy_log):
    mark = lab.mark()
    target = tmp_path / "out"
    target.mkdir()
    (target / DOWNLOAD_NAME).write_bytes(b"old content, longer than nothing")
    saved = body_of(zelk("create", "download", "-p", "/242855/1", "-l", str(target), env=env))
    assert saved == {"filename": f"{target}/{DOWNLOAD_NAME}"}
    assert sorted(p.name for p in target.iterdir()) == [DOWNLOAD_NAME]
    assert (target / DOWNLOAD_NAME).stat().st_size == lab.download.stat().st_size
    assert sha256(target / DOWNLOAD_NAME) == sha256(lab.download)

    (record,) = lab.requests_since(mark)
    assert record["status"] == "200"
    assert int(record["body_bytes_sent"]) == lab.download.stat().st_size
    assert record["server_protocol"] == "HTTP/2.0"
    if proxy_log:
        assert f"CONNECT {ORIGIN_HOST}:443" in lab.since(mark, proxy_log)
    for log in ("squid-access.log", "tinyproxy.log", "tinyproxy-auth.log"):
        if log != proxy_log:
            assert lab.since(mark, log) == "", log


# Proxy credentials and NO_PROXY ---------------------------------------------------

WRONG_PASSWORD = "Wrong-Pass-Word-77"
SECRET_CASES = [
    # (case, proxy address, whether the password proxy hears the tunnel request)
    ("wrong password", f"http://{PROXY_USER}:{WRONG_PASSWORD}@127.0.0.1:{AUTH_PROXY_PORT}", True),
    ("no proxy listening", f"http://{PROXY_USER}:{WRONG_PASSWORD}@127.0.0.1:9", False),
]


@pytest.mark.parametrize("name,proxy,heard", SECRET_CASES, ids=[c[0] for c in SECRET_CASES])
def test_failed_proxy_keeps_the_password_secret(lab, zelk, name, proxy, heard):
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/242855/1", env={"HTTPS_PROXY": proxy})
    assert result.status == 1
    assert result.out == b""
    assert b"request failed (create): " in result.err
    assert WRONG_PASSWORD.encode() not in result.err
    assert PROXY_PASSWORD.encode() not in result.err
    assert lab.requests_since(mark) == []
    # The proxy heard the tunnel request and opened nothing for it.
    log = lab.since(mark, "tinyproxy-auth.log")
    assert (f"CONNECT {ORIGIN_HOST}:443" in log) == heard
    assert "Established connection" not in log


def test_proxy_without_credentials_is_refused(lab, zelk):
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/242855/1", env={"HTTPS_PROXY": f"http://127.0.0.1:{AUTH_PROXY_PORT}"})
    assert result.status == 1
    assert lab.requests_since(mark) == []


NO_PROXY_CASES = [
    ("exact host", ORIGIN_HOST, False),
    ("domain", ".ulvenor.online", False),
    ("star", "*", False),
    ("other host", "example.invalid", True),
]


@pytest.mark.parametrize("name,no_proxy,proxied", NO_PROXY_CASES, ids=[c[0] for c in NO_PROXY_CASES])
def test_no_proxy(lab, zelk, name, no_proxy, proxied):
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/242855/1", env={"HTTPS_PROXY": SQUID, "NO_PROXY": no_proxy})
    assert body_of(result) == json.loads(DETAILS)
    assert len(lab.requests_since(mark)) == 1
    assert (f"CONNECT {ORIGIN_HOST}:443" in lab.since(mark, "squid-access.log")) == proxied



# A request head larger than 128 KiB ------------------------------------------------

LONG_PATH = "/1/" + "a" * 131000


def long_path_config(tmp_path):
    """Too long for the command line: the path comes from a configuration file."""
    config = tmp_path / "long.json"
    config.write_text(json.dumps({"remote-path": LONG_PATH}))
    return str(config)


def test_request_head_larger_than_128_kib_reaches_the_server(lab, origin, zelk, tmp_path):
    # A listener whose header buffers take the head: nginx logs the whole request line,
    # and the answer comes back.
    origin(LARGE_HEAD_ADDRESS)
    mark = lab.mark()
    result = zelk("--config", long_path_config(tmp_path), "read", "details", env={"ZELK_CHECK_STATUS": "1"})
    assert body_of(result) == json.loads(LONG_PATH_DETAILS)
    (record,) = lab.requests_since(mark)
    assert (record["status"], record["server_protocol"]) == ("200", "HTTP/1.1")
    assert record["request"] == f"GET {BASE}/meta{LONG_PATH} HTTP/1.1"
    assert int(record["request_length"]) > len(record["request"]) + len(ORIGIN_HOST) + len(AGENT)


def test_request_head_larger_than_128_kib_is_refused_by_nginx_with_414(lab, origin, zelk, tmp_path):
    # nginx with its default buffers answers 414 after reading 8 KiB of the request
    # line, then reads and drops the rest (lingering_close always), so that zelk,
    # still sending, reads the answer. ZELK_CHECK_STATUS shows it.
    origin(H1_ADDRESS)
    mark = lab.mark()
    result = zelk("--config", long_path_config(tmp_path), "read", "details", env={"ZELK_CHECK_STATUS": "1"})
    assert (result.status, result.out) == (1, b""), result
    assert result.err.rstrip().endswith(b": status 414 Request-URI Too Large"), result
    (record,) = lab.requests_since(mark)
    assert record["status"] == "414"
    result = zelk("--config", long_path_config(tmp_path), "read", "details")
    assert result.status == 0, result


def test_request_head_larger_than_128_kib_over_http2_fails_with_a_message(lab, zelk, tmp_path):
    # Over HTTP/2, nginx ends the connection on a field larger than its buffers, and
    # libcurl gives up after trying again: a failure with a message, never a wait.
    result = zelk("--config", long_path_config(tmp_path), "read", "details")
    assert (result.status, result.out) == (1, b""), result
    assert b"request failed (create): " in result.err, result
