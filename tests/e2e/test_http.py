"""Service requests as the unmodified binary makes them, against the fake service:
statuses, download naming, failures, gzip, redirects, header fields, TLS and proxies."""
import base64
import gzip
import json
import os
import zlib

import pytest

from service import Answer, Precompressed, fatal_message, json_answer, redirect

BASE = "/leet/search"
DETAILS = ("read", "details", "-p", "/1/2")


def download(zelk, service, directory, remote="/1/2", **kw):
    return zelk("create", "download", "-p", remote, "-l", str(directory), env=service.env(**kw.pop("env", {})), **kw)


def envelope_filename(result):
    return json.loads(result.out)["result"]["body"]["filename"]


# --- status codes are never inspected ---------------------------------------------------

@pytest.mark.parametrize("status", [200, 404, 500])
def test_any_status_body_is_returned(zelk, service, status):
    service.answer(json_answer('{"error":"nope","code":%d}' % status, status=status))
    result = zelk(*DETAILS, env=service.env())
    assert (result.status, result.err) == (0, b"")
    assert b'"body":{"code":%d,"error":"nope"}' % status in result.out


@pytest.mark.parametrize("status", [404, 500])
def test_any_status_body_is_saved(zelk, service, out, status):
    service.answer(Answer(status=status, body=b"<html>error page</html>"))
    result = download(zelk, service, out)
    assert result.status == 0, result
    assert (out / "default-filename").read_bytes() == b"<html>error page</html>"


# --- download naming ----------------------------------------------------------------------

NAMING = [
    ([("Content-Disposition", 'attachment; filename="data.zip"')], "data.zip"),
    ([("Content-Disposition", "attachment; filename=data.zip; size=10")], "data.zip; size=10"),
    ([("Content-Disposition", "attachment; FILENAME=data.zip")], "default-filename"),
    ([("Content-Disposition", "attachment; FILENAME=data.zip"), ("filename", "field.zip")], "field.zip"),
    ([("Content-Disposition", 'attachment; filename=""; filename=later.zip')], "later.zip"),
    ([("Content-Disposition", "attachment; filename*=UTF-8''ext.zip")], "default-filename"),
    ([("FileName", "by-field.bin")], "by-field.bin"),
    ([("Content-Disposition", 'attachment; filename="../../x.zip"')], "x.zip"),
    ([("Content-Disposition", "attachment; filename=/etc/x.zip")], "x.zip"),
    ([("Content-Disposition", "attachment; filename=dir/")], "default-filename"),
    ([("Content-Disposition", "attachment; filename=..")], "default-filename"),
    ([], "default-filename"),
]


@pytest.mark.parametrize("headers,saved", NAMING)
def test_saved_name(zelk, service, out, headers, saved):
    service.answer(Answer(headers=headers, body=b"payload"))
    result = download(zelk, service, out)
    assert result.status == 0, result
    assert envelope_filename(result) == f"{out}/{saved}"
    assert sorted(p.name for p in out.iterdir()) == [saved]
    assert (out / saved).read_bytes() == b"payload"


def test_existing_file_is_truncated_and_new_file_follows_umask(zelk, service, out):
    target = out / "default-filename"
    target.write_bytes(b"old content that is longer")
    target.chmod(0o600)
    service.answer(Answer(body=b"new"))
    assert download(zelk, service, out).status == 0
    assert target.read_bytes() == b"new"
    assert target.stat().st_mode & 0o777 == 0o600
    service.answer(Answer(headers=[("filename", "fresh.bin")], body=b"x"))
    assert download(zelk, service, out).status == 0
    # The test runner's umask applies to zelk too.
    mask = os.umask(0)
    os.umask(mask)
    assert (out / "fresh.bin").stat().st_mode & 0o777 == 0o666 & ~mask


def test_local_path_with_trailing_slash_doubles_it(zelk, service, out):
    service.answer(Answer(headers=[("filename", "a.bin")], body=b"x"))
    result = zelk("create", "download", "-p", "/1/2", "-l", f"{out}/", env=service.env())
    assert envelope_filename(result) == f"{out}//a.bin"


# --- file and transfer failures ----------------------------------------------------------

def test_missing_directory(zelk, service, out):
    service.answer(Answer(headers=[("filename", "a.zip")], body=b"x"))
    missing = out / "nowhere"
    result = download(zelk, service, missing)
    assert (result.status, result.out) == (1, b"")
    assert fatal_message(result.err) == f"save failed (create): open {missing}/a.zip: no such file or directory"
    assert not missing.exists()


@pytest.mark.parametrize("announced, directory, shown", [
    ("\x1b]0;owned\x07\x1b[2Ja.zip", "nowhere", "\\x1b]0;owned\\x07\\x1b[2Ja.zip"),
    ("a.zip", "new\nline", None),
    ("\u00c2\u009b31ma.zip", "nowhere", "\\u009b31ma.zip"),  # U+009B as UTF-8 on the wire
    ("a\\x1b.zip", "nowhere", "a\\x1b.zip"),  # no control character: as it was
])
def test_save_failure_shows_control_characters_escaped(zelk, service, out, announced, directory, shown):
    service.answer(Answer(headers=[("filename", announced)], body=b"x"))
    result = download(zelk, service, out / directory)
    assert (result.status, result.out) == (1, b"")
    shown_directory = str(out / directory).replace("\n", "\\x0a")
    assert fatal_message(result.err) == (
        f"save failed (create): open {shown_directory}/{shown or announced}: no such file or directory")


def test_target_is_a_directory(zelk, service, out):
    (out / "sub").mkdir()
    service.answer(Answer(headers=[("filename", "sub")], body=b"x"))
    result = download(zelk, service, out)
    assert result.status == 1
    assert fatal_message(result.err) == f"save failed (create): open {out}/sub: is a directory"


def test_dropped_connection_keeps_partial_file(zelk, service, out):
    body = bytes(range(256)) * 400
    service.answer(Answer(headers=[("filename", "part.bin")], body=body, drop_after=30000))
    result = download(zelk, service, out)
    assert (result.status, result.out) == (1, b"")
    assert fatal_message(result.err).startswith("save failed (write): ")
    assert (out / "part.bin").read_bytes() == body[:30000]


def test_dropped_connection_fails_the_read(zelk, service):
    service.answer(Answer(body=b'{"a":"' + b"x" * 5000 + b'"}', drop_after=100))
    result = zelk(*DETAILS, env=service.env())
    assert (result.status, result.out) == (1, b"")
    assert fatal_message(result.err).startswith("response failed (read): ")


# --- gzip ------------------------------------------------------------------------------------

def test_gzip_answer_is_decoded(zelk, service, out):
    service.answer(json_answer('{"zipped":true}'))
    service.script[-1].gzip = True
    result = zelk(*DETAILS, env=service.env())
    assert b'"body":{"zipped":true}' in result.out, result
    content = os.urandom(100000) + b"\x00" * 100000
    service.answer(Answer(body=content, gzip=True))
    assert download(zelk, service, out).status == 0
    assert (out / "default-filename").read_bytes() == content


def gzip_flushed(content, run):
    """The gzip stream of `content`, flushed after every `run` bytes, and the stream offsets
    of the flushes: the stream up to one inflates to exactly the runs before it."""
    compressor = zlib.compressobj(6, zlib.DEFLATED, 31)
    stream, flushes = b"", []
    for at in range(0, len(content), run):
        stream += compressor.compress(content[at:at + run])
        if at + run < len(content):
            stream += compressor.flush(zlib.Z_SYNC_FLUSH)
            flushes.append(len(stream))
    return stream + compressor.flush(), flushes


# The decoder's output buffer holds 64 KiB: pieces that inflate to exactly that much, and
# cuts inside the gzip head, the deflate data and the trailer.
@pytest.mark.parametrize("where", ["at the flushes", "head, middle and trailer"])
def test_gzip_answer_cut_into_pieces(zelk, service, out, where):
    record = b'{"id":7,"name":"file.bin","tags":["a","b"]},'
    text = b'{"items":[' + record * (3 * 65536 // len(record)) + b'{}]}'
    text = text[:-4] + b" " * (3 * 65536 - len(text)) + text[-4:]  # exactly three buffers
    content = bytes((i * 7919 >> 3) & 0xFF for i in range(3 * 65536))
    for body, check in [(text, "json"), (content, "file")]:
        stream, flushes = gzip_flushed(body, 65536)
        cuts = tuple(flushes) if where == "at the flushes" else (3, 11, len(stream) // 2, len(stream) - 5)
        service.answer(Precompressed(gzip=True, body=stream, cuts=cuts))
        if check == "json":
            result = zelk(*DETAILS, env=service.env())
            assert result.status == 0, result
            assert json.loads(result.out)["result"]["body"] == json.loads(text)
        else:
            result = download(zelk, service, out)
            assert result.status == 0, result
            assert (out / "default-filename").read_bytes() == content


@pytest.mark.parametrize("damage", ["checksum", "truncate", "garbage"])
def test_damaged_gzip_is_a_read_failure(zelk, service, out, damage):
    service.answer(Answer(body=b'{"a":1}' * 1000, gzip=True, damage=damage))
    result = zelk(*DETAILS, env=service.env())
    assert (result.status, result.out) == (1, b"")
    assert fatal_message(result.err).startswith("response failed (read): ")
    service.answer(Answer(body=b"z" * 100000, gzip=True, damage=damage))
    result = download(zelk, service, out)
    assert result.status == 1
    assert fatal_message(result.err).startswith("save failed (write): ")


# --- redirects ---------------------------------------------------------------------------------

def test_nine_hops_are_followed(zelk, service):
    service.answer(*[redirect(f"{BASE}/hop/{n}") for n in range(1, 10)], json_answer('{"end":9}'))
    result = zelk(*DETAILS, env=service.env())
    assert b'"body":{"end":9}' in result.out, result
    assert service.paths == [f"{BASE}/meta/1/2"] + [f"{BASE}/hop/{n}" for n in range(1, 10)]


def test_tenth_redirect_is_refused(zelk, service):
    service.answer(*[redirect(f"{BASE}/hop/{n}", status=s) for n, s in
                     zip(range(1, 11), [301, 302, 303, 307, 308] * 2)])
    result = zelk(*DETAILS, env=service.env())
    assert (result.status, result.out) == (1, b"")
    message = fatal_message(result.err)
    assert message.startswith("request failed (create): Get \""), message
    assert message.endswith("\": stopped after 10 redirects")
    assert len(service.requests) == 10


def test_relative_locations_and_referer(zelk, service):
    origin_path = f"{BASE}/meta/1/2"
    service.answer(redirect("../x/./y?q=1"), redirect("z"), redirect("//user:pw@api.elsewhere.test/abs"),
                   redirect("/final#frag"), json_answer("{}"))
    result = zelk(*DETAILS, env=service.env())
    assert result.status == 0, result
    origin = service.origin
    assert service.paths == [origin_path, f"{BASE}/meta/x/y?q=1", f"{BASE}/meta/x/z", "/abs", "/final"]
    referers = [r.header("Referer") for r in service.requests]
    assert referers == [None, origin + origin_path, origin + f"{BASE}/meta/x/y?q=1", origin + f"{BASE}/meta/x/z",
                        "https://api.elsewhere.test/abs"]
    assert service.requests[3].authority == "api.elsewhere.test:443"
    assert service.requests[3].header("Authorization") is None


def test_no_referer_from_https_to_http(zelk, service):
    service.answer(redirect(f"{service.http_base}/plain"), redirect("/plain2"), json_answer('{"plain":1}'))
    result = zelk(*DETAILS, env=service.env())
    assert b'"body":{"plain":1}' in result.out, result
    plain = service.requests[1:]
    assert [(r.scheme, r.proxy, r.target) for r in plain] == [("http", "", "/plain"), ("http", "", "/plain2")]
    assert plain[0].header("Referer") is None
    assert plain[1].header("Referer") == f"{service.http_base}/plain"


def test_location_escapes_reach_the_next_request_whole(zelk, service):
    service.answer(redirect(f"{BASE}/%41b/c"), redirect("a%42c"), redirect("ab%43"), redirect("?q=ab%44"),
                   json_answer("{}"))
    result = zelk(*DETAILS, env=service.env())
    assert result.status == 0, result
    assert service.paths[1:] == [f"{BASE}/%41b/c", f"{BASE}/%41b/a%42c", f"{BASE}/%41b/ab%43",
                                 f"{BASE}/%41b/ab%43?q=ab%44"]


def test_redirect_without_location_is_final(zelk, service):
    service.answer(Answer(status=302, body=b'{"moved":"nowhere"}'))
    result = zelk(*DETAILS, env=service.env())
    assert result.status == 0
    assert b'"body":{"moved":"nowhere"}' in result.out
    assert len(service.requests) == 1


@pytest.mark.parametrize("location,cause", [
    ("ftp://files.test/x", 'Get "ftp://files.test/x": unsupported protocol scheme "ftp"'),
    ("https://[::1/x", 'failed to parse Location header "https://[::1/x": missing \']\' in host'),
    ("/hop%4", 'failed to parse Location header "/hop%4": invalid URL escape "%4"'),
    ("/hop%", 'failed to parse Location header "/hop%": invalid URL escape "%"'),
])
def test_bad_redirect_targets(zelk, service, location, cause):
    service.answer(redirect(location))
    result = zelk(*DETAILS, env=service.env())
    assert (result.status, result.out) == (1, b"")
    message = fatal_message(result.err)
    assert message.startswith("request failed (create): Get \""), message
    assert message.endswith(cause), message


# --- fields sent --------------------------------------------------------------------------------

def test_header_order(zelk, service, out):
    service.answer(redirect("/next"), json_answer("{}"), redirect("/next"), Answer(body=b"x"))
    zelk(*DETAILS, env=service.env())
    download(zelk, service, out)
    host = service.origin[len("https://"):]
    agent = "User-Agent: ZELK-CLI/0.1.1 linux/arm"
    first, hop, save, save_hop = service.requests
    assert first.request_line == f"GET {BASE}/meta/1/2 HTTP/1.1"
    assert first.header_lines == [f"Host: {host}", agent, "Accept-Encoding: gzip"]
    assert hop.header_lines == [f"Host: {host}", agent, f"Referer: {service.origin}{BASE}/meta/1/2",
                                "Accept-Encoding: gzip"]
    assert save.header_lines == [f"Host: {host}", agent, "Accept: application/octet-stream", "Accept-Encoding: gzip"]
    assert save_hop.header_lines == [f"Host: {host}", agent, "Accept: application/octet-stream",
                                     f"Referer: {service.origin}{BASE}/zip/1/2", "Accept-Encoding: gzip"]


def test_http2_is_offered_by_alpn(zelk, service):
    service.alpn = ["h2", "http/1.1"]
    result = zelk(*DETAILS, env=service.env())
    # The fake cannot speak HTTP/2: what matters is that the client offered it.
    assert [r.alpn for r in service.requests] == ["h2"]
    assert result.status == 1


# --- TLS and proxies ---------------------------------------------------------------------------

def test_certificate_from_another_ca_is_refused(zelk, service):
    service.foreign_certificate = True
    result = zelk(*DETAILS, env=service.env())
    assert (result.status, result.out) == (1, b"")
    message = fatal_message(result.err)
    assert message.startswith(f'request failed (create): Get "{service.origin}{BASE}/meta/1/2": '), message
    assert service.requests == []


def test_certificate_directory_is_trusted(zelk, service, tmp_path):
    certs = tmp_path / "certs"
    certs.mkdir()
    (certs / "test-ca.pem").write_bytes(service.ca.pem_path.read_bytes())
    service.answer(json_answer('{"dir":1}'))
    result = zelk(*DETAILS, env=service.env(SSL_CERT_FILE=str(tmp_path / "missing.pem"), SSL_CERT_DIR=str(certs)))
    assert b'"body":{"dir":1}' in result.out, result


@pytest.mark.parametrize("upper,lower,used", [
    ("main", "other", "main"),
    ("", "other", "other"),
    (None, "other", "other"),
    ("other", None, "other"),
])
def test_proxy_variable_precedence(zelk, service, upper, lower, used):
    proxies = {"main": service.proxy_url, "other": service.add_proxy("other"), "": ""}
    env = service.env(HTTPS_PROXY=proxies[upper] if upper is not None else None,
                      https_proxy=proxies[lower] if lower is not None else None)
    service.answer(json_answer("{}"))
    result = zelk(*DETAILS, env=env)
    assert result.status == 0, result
    assert [c.proxy for c in service.connects] == [used]


def test_proxy_credentials_are_sent_but_never_shown(zelk, service):
    host_port = service.proxy_url[len("http://"):]
    service.answer(json_answer("{}"))
    result = zelk(*DETAILS, env=service.env(HTTPS_PROXY=f"http://agent:s3cret@{host_port}"))
    assert result.status == 0, result
    expected = "Proxy-Authorization: Basic " + base64.b64encode(b"agent:s3cret").decode()
    assert expected in service.connects[0].header_lines
    # A proxy that cannot be reached: the message names neither user nor password.
    result = zelk(*DETAILS, env=service.env(HTTPS_PROXY="http://agent:s3cret@127.0.0.1:1"))
    assert result.status == 1
    assert b"s3cret" not in result.err and b"agent" not in result.err, result.err


@pytest.mark.parametrize("userinfo,credentials", [
    ("%41gent:%42ecret", b"Agent:Becret"),
    ("ag%41nt:se%42ret", b"agAnt:seBret"),
    ("agen%41:secre%42", b"agenA:secreB"),
])
def test_proxy_credentials_are_percent_decoded(zelk, service, userinfo, credentials):
    host_port = service.proxy_url[len("http://"):]
    service.answer(json_answer("{}"))
    result = zelk(*DETAILS, env=service.env(HTTPS_PROXY=f"http://{userinfo}@{host_port}"))
    assert result.status == 0, result
    expected = "Proxy-Authorization: Basic " + base64.b64encode(credentials).decode()
    assert expected in service.connects[0].header_lines


@pytest.mark.parametrize("userinfo", ["agent:s3cret%00tail", "age%00nt:s3cret"])
def test_proxy_credentials_with_an_escaped_nul_are_refused(zelk, service, userinfo):
    host_port = service.proxy_url[len("http://"):]
    service.answer(json_answer("{}"))
    result = zelk(*DETAILS, env=service.env(HTTPS_PROXY=f"http://{userinfo}@{host_port}"))
    assert (result.status, result.out) == (1, b""), result
    message = fatal_message(result.err)
    assert message.startswith('request failed (create): Get "https://'), result
    assert message.endswith(f'{BASE}/meta/1/2": invalid proxy address'), result
    assert service.connects == []


def test_http_proxy_and_cgi_rule(zelk, service):
    http_proxy = service.add_proxy("plain")
    service.answer(redirect("http://files.example.test/get"), json_answer('{"via":"proxy"}'))
    result = zelk(*DETAILS, env=service.env(HTTP_PROXY=http_proxy))
    assert b'"body":{"via":"proxy"}' in result.out, result
    assert (service.requests[1].proxy, service.requests[1].request_line) == \
        ("plain", "GET http://files.example.test/get HTTP/1.1")
    # Set is enough: the empty text counts as much as GET.
    for method in ("GET", ""):
        before = len(service.requests)
        service.answer(redirect("http://files.example.test/get"))
        result = zelk(*DETAILS, env=service.env(HTTP_PROXY=http_proxy, REQUEST_METHOD=method))
        assert (result.status, result.out) == (1, b""), method
        assert fatal_message(result.err).startswith('request failed (create): Get "http://files.example.test/get": ')
        assert len(service.requests) == before + 1, method


def test_loopback_is_reached_directly(zelk, service):
    service.answer(redirect(f"{service.https_base}/direct"), json_answer('{"direct":1}'))
    result = zelk(*DETAILS, env=service.env(NO_PROXY="", no_proxy="nothing.test"))
    assert b'"body":{"direct":1}' in result.out, result
    assert [(r.scheme, r.proxy) for r in service.requests] == [("https", "main"), ("https", "")]
    assert service.requests[1].header("Referer") == f"{service.origin}{BASE}/meta/1/2"


# --- response heads: folding and message length -------------------------------------------

def raw_answer(status_line, fields, body=b""):
    """An answer written out by hand: status line, field lines as given, the empty line, the body."""
    return Answer(raw=(status_line + "\r\n" + "".join(line + "\r\n" for line in fields) + "\r\n").encode() + body)


ZIPPED = gzip.compress(b'{"a":1}')
FOLDED = {
    "gzip decoded": [raw_answer("HTTP/1.1 200 OK", ["X-A: 1", " ", "Content-Encoding: gzip",
                                                    f"Content-Length: {len(ZIPPED)}"], ZIPPED)],
    "302 followed": [raw_answer("HTTP/1.1 302 Found", ["X-A: 1", "\t ", "Location: /next", "Content-Length: 0"]),
                     json_answer('{"a":1}')],
}


@pytest.mark.parametrize("name", FOLDED)
def test_folded_line_of_blanks_does_not_end_the_head(zelk, service, name):
    service.answer(*FOLDED[name])
    result = zelk(*DETAILS, env=service.env())
    assert (result.status, result.err) == (0, b"")
    assert b'"body":{"a":1}' in result.out, result


FRAMING = [
    (["Content-Length: 12abc"], 'invalid Content-Length "12abc"'),
    (["Content-Length: 0x5"], 'invalid Content-Length "0x5"'),
    (["Content-Length: +5"], 'invalid Content-Length "+5"'),
    (["Content-Length: 5 6"], 'invalid Content-Length "5 6"'),
    (["Content-Length: 5", "Content-Length: 8"], 'conflicting Content-Length values "5" and "8"'),
    (["Content-Length: 8", "X: y", "content-length: 5"], 'conflicting Content-Length values "8" and "5"'),
    (["Content-Length: 5, 8"], 'conflicting Content-Length values "5" and "8"'),
]


@pytest.mark.parametrize("fields,cause", FRAMING)
def test_content_length_that_cannot_frame_the_body_fails_the_exchange(zelk, service, out, fields, cause):
    answer = raw_answer("HTTP/1.1 200 OK", ['Content-Disposition: attachment; filename="t.bin"', *fields],
                        b"0123456789abcdefghij")
    service.answer(answer)
    result = download(zelk, service, out)
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err) == f'request failed (create): Get "{service.origin}{BASE}/zip/1/2": {cause}'
    assert list(out.iterdir()) == []
    service.answer(answer)
    result = zelk(*DETAILS, env=service.env())
    assert fatal_message(result.err) == f'request failed (create): Get "{service.origin}{BASE}/meta/1/2": {cause}'


@pytest.mark.parametrize("value", ["abc", "-5", ""])
def test_content_length_refused_by_the_http_layer_takes_the_same_road(zelk, service, out, value):
    # libcurl refuses these itself, in its own words, before the head is complete.
    service.answer(raw_answer("HTTP/1.1 200 OK", ["filename: t.bin", f"Content-Length: {value}"], b"0123456789"))
    result = download(zelk, service, out)
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err).startswith(f'request failed (create): Get "{service.origin}{BASE}/zip/1/2": ')
    assert "Content-Length" in fatal_message(result.err)
    assert list(out.iterdir()) == []


def test_body_shorter_than_its_length_stays_a_read_or_save_failure(zelk, service, out):
    short = raw_answer("HTTP/1.1 200 OK", ["filename: s.bin", "Content-Length: 100", "Connection: close"], b"x" * 40)
    service.answer(short)
    result = download(zelk, service, out)
    assert fatal_message(result.err).startswith("save failed (write): "), result
    assert (out / "s.bin").read_bytes() == b"x" * 40
    service.answer(short)
    result = zelk(*DETAILS, env=service.env())
    assert fatal_message(result.err).startswith("response failed (read): "), result


# --- redirect hops and their connections -------------------------------------------------------

def test_redirect_hops_share_one_connection(zelk, service):
    service.answer(*[redirect(f"{BASE}/hop/{n}" if n % 2 else f"hop/{n}") for n in range(1, 10)],
                   json_answer('{"end":9}'))
    result = zelk(*DETAILS, env=service.env())
    assert b'"body":{"end":9}' in result.out, result
    assert len(service.requests) == 10
    assert len(service.connects) == 1
    service.answer(*[redirect(f"{BASE}/hop/{n}") for n in range(1, 11)])
    result = zelk(*DETAILS, env=service.env())
    assert fatal_message(result.err).endswith("\": stopped after 10 redirects"), result
    assert (len(service.requests), len(service.connects)) == (20, 2)


REDIRECT_BODIES = {
    # More than is worth reading: the connection goes at once.
    "huge": Answer(raw=b"HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 1073741824\r\n\r\n",
                   endless=b"h" * 65536),
    "endless chunked": Answer(raw=b"HTTP/1.1 302 Found\r\nLocation: /next\r\nTransfer-Encoding: chunked\r\n\r\n",
                              endless=b"4000\r\n" + b"c" * 16384 + b"\r\n"),
    "endless until close": Answer(raw=b"HTTP/1.1 302 Found\r\nLocation: /next\r\nConnection: close\r\n\r\n",
                                  endless=b"u" * 65536),
    # Short, but the rest never comes and the connection stays open.
    "stalled": Answer(raw=b"HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 100\r\n\r\nonly ten b"),
}


@pytest.mark.parametrize("name", REDIRECT_BODIES)
def test_long_or_stalled_redirect_body_is_dropped_with_its_connection(zelk, service, name):
    service.answer(REDIRECT_BODIES[name], json_answer('{"next":1}'))
    result = zelk(*DETAILS, env=service.env())
    assert b'"body":{"next":1}' in result.out, result
    assert service.paths == [f"{BASE}/meta/1/2", "/next"]
    assert len(service.connects) == 2


# --- request heads larger than the transport's send buffer ---------------------------------

# Too long for the command line (the system takes no single word above 128 KiB), so
# each comes from a configuration file. libcurl sends at most twice its upload buffer
# of a request head over TLS and then waits for an answer; zelk makes the buffer large
# enough for any head up to 1 MiB and refuses a larger one before connecting.
LARGE_HEADS = [
    ("run filter of 44,000 parentheses", ("run", "filter"), "aql-filter", "(" * 44000,
     f"{BASE}/aql?query=" + "%28" * 44000),
    ("read details of a 131,000-byte path", ("read", "details"), "remote-path", "/1/" + "a" * 131000,
     f"{BASE}/meta/1/" + "a" * 131000),
    ("read details of a 1,000,000-byte path", ("read", "details"), "remote-path", "/1/" + "b" * 1000000,
     f"{BASE}/meta/1/" + "b" * 1000000),
]


@pytest.mark.parametrize("name,words,key,value,target", LARGE_HEADS, ids=[c[0] for c in LARGE_HEADS])
def test_large_request_head_is_sent_whole(zelk, service, tmp_path, name, words, key, value, target):
    config = tmp_path / "large.json"
    config.write_text(json.dumps({key: value}))
    service.answer(json_answer('[{"large":true}]' if key == "aql-filter" else '{"large":true}'))
    result = zelk("--config", str(config), *words, env=service.env(), timeout=30)
    assert result.status == 0, result
    assert "large" in json.dumps(json.loads(result.out)["result"]["body"])
    assert [r.target for r in service.requests] == [target]


def test_request_head_larger_than_1_mib_is_refused_before_connecting(zelk, service, tmp_path):
    config = tmp_path / "huge.json"
    config.write_text(json.dumps({"remote-path": "/1/" + "c" * (1 << 20)}))
    result = zelk("--config", str(config), "read", "details", env=service.env(), timeout=30)
    assert (result.status, result.out) == (1, b""), result
    message = fatal_message(result.err)
    assert message.startswith(f'request failed (create): Get "https://'), message
    assert message.endswith(" bytes is larger than the 1048576 bytes allowed"), message[-200:]
    assert service.connects == [] and service.requests == []
