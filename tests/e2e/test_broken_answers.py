"""An answer counts as whole only when its protocol says it ended cleanly. A connection
that breaks off in the middle of an answer, however it does, fails the command
("response failed (read): ..." or "save failed (write): ...", status 1), and a download
keeps the part that arrived.

On HTTP/1.x the end is its Content-Length, unless a Transfer-Encoding overrides it; the
last chunk, when chunked is the final transfer coding; the trailer of a gzip member; a
status without content (204, 304); and, for an answer that the connection's close
delimits, TLS close_notify on the connection that carried it. Framing is read as the
transport reads it: each header line alone, continuation lines not joined. One table of
endings, each tried with `create download` and `read details`."""
import gzip
import json
from dataclasses import dataclass
from typing import Callable, Optional

import pytest

from h2_origin import CLEAN_END, CONNECTION_ERRORS, Http2Origin
from service import Answer, fatal_message

BODY = b'{"name":"' + b"x" * 200 + b'"}'
SENT = 10
CUT = 100  # a framing row's cut: this much of a body of 2000 bytes
LONG = b'{"name":"' + b"y" * 1986 + b'"}'


@dataclass
class Ending:
    name: str
    serve: Callable      # scripts the service: serve(service)
    cut: Optional[bytes] = None  # the part that arrives of a cut answer; None when the answer is whole
    whole: bytes = BODY  # the content of a whole answer


def h1(*answers):
    """The answers go out over HTTP/1.1, one for each request."""
    def serve(service):
        service.answer(*answers)
    return serve


def raw(head, body, **answer):
    """An answer of `head` (its field lines) and `body` as they go on the wire; the
    connection stays open unless `answer` says otherwise (drop: cut, without TLS
    close_notify)."""
    return Answer(raw=b"HTTP/1.1 " + head + b"\r\n\r\n" + body, **answer)


def chunks(body, size=64):
    return b"".join(b"%x\r\n%s\r\n" % (len(body[at:at + size]), body[at:at + size])
                    for at in range(0, len(body), size)) + b"0\r\n\r\n"


GZIPPED = gzip.compress(BODY)
ENDINGS = [
    # HTTP/1.1 without Content-Length or chunked coding: the close is the end, clean
    # only with close_notify (drop_after cuts the TCP connection without it).
    Ending("h1 close-delimited, cut without close_notify", h1(Answer(body=BODY, length=False, drop_after=SENT)),
           cut=BODY[:SENT]),
    Ending("h1 close-delimited, close_notify", h1(Answer(body=BODY, length=False))),
    # Framed by the head, on a connection that stays open: whole.
    Ending("h1 chunked, connection kept", h1(raw(b"200 OK\r\nTransfer-Encoding: chunked", chunks(BODY)))),
    Ending("h1 Chunked, connection kept", h1(raw(b"200 OK\r\nTransfer-Encoding: Chunked", chunks(BODY)))),
    Ending("h1 CHUNKED after gzip coding, connection kept",
           h1(raw(b"200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: CHUNKED", chunks(BODY)))),
    Ending("h1 chunked overriding Content-Length, connection kept",
           h1(raw(b"200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked", chunks(BODY)))),
    Ending("h1 Content-Length, connection kept", h1(Answer(body=BODY))),
    Ending("h1 Content-Length 0, connection kept", h1(raw(b"200 OK\r\nContent-Length: 0", b"")), whole=b""),
    Ending("h1 204, connection kept", h1(raw(b"204 No Content", b"")), whole=b""),
    Ending("h1 304, connection kept", h1(raw(b"304 Not Modified", b"")), whole=b""),
    Ending("h1 gzip member ended, then a close without close_notify",
           h1(raw(b"200 OK\r\nContent-Encoding: gzip", GZIPPED, drop=True))),
    Ending("h1 redirect kept alive, then close-delimited with close_notify",
           h1(Answer(status=302, headers=[("Location", "/2")], body=b"moved"), Answer(body=BODY, length=False))),
    # Cut: the head's framing was not met, or nothing confirmed the close.
    Ending("h1 Content-Length, cut", h1(Answer(body=BODY, drop_after=SENT)), cut=BODY[:SENT]),
    Ending("h1 chunked, cut in a chunk",
           h1(raw(b"200 OK\r\nTransfer-Encoding: chunked", chunks(BODY)[:SENT + 4], drop=True)),
           cut=BODY[:SENT]),
    Ending("h1 Transfer-Encoding identity overriding Content-Length, cut",
           h1(raw(b"200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 2000", LONG[:CUT], drop=True)),
           cut=LONG[:CUT]),
    Ending("h1 Transfer-Encoding xchunked, cut",
           h1(raw(b"200 OK\r\nTransfer-Encoding: xchunked", LONG[:CUT], drop=True)), cut=LONG[:CUT]),
    # The final coding is identity, so the close delimits the answer; libcurl decodes
    # the chunks all the same, and either way the cut is seen.
    Ending("h1 chunked, then identity on a second line, cut",
           h1(raw(b"200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: identity",
                  chunks(LONG, size=4096)[:CUT], drop=True)), cut=LONG[:CUT - 5]),
    Ending("h1 chunked on a folded Transfer-Encoding line, cut",
           h1(raw(b"200 OK\r\nTransfer-Encoding:\r\n chunked", LONG[:CUT], drop=True)), cut=LONG[:CUT]),
    Ending("h1 gzip without a byte, then a close without close_notify",
           h1(raw(b"200 OK\r\nContent-Encoding: gzip", b"", drop=True)), cut=b""),
    Ending("h1 redirect kept alive and then closed with close_notify, then close-delimited, cut",
           h1(Answer(status=302, headers=[("Location", "/2")], body=b"moved", close_after=True),
              Answer(body=LONG, length=False, drop_after=CUT)), cut=LONG[:CUT]),
]


def run(zelk, service, command, out):
    """Runs `command` ("download" or "details") against the service."""
    words = ("create", "download", "-p", "/1/2", "-l", str(out)) if command == "download" else \
        ("read", "details", "-p", "/1/2")
    return zelk(*words, env=service.env())


def assert_failed(result, command, out, kept):
    assert (result.status, result.out) == (1, b""), result
    stage = "save failed (write): " if command == "download" else "response failed (read): "
    assert (fatal_message(result.err) or "").startswith(stage), result
    saved = [p.read_bytes() for p in out.iterdir()]
    assert saved == ([kept] if command == "download" else []), saved


@pytest.fixture
def h2_service(service):
    service.alpn = ["h2", "http/1.1"]
    return service


@pytest.mark.parametrize("command", ["download", "details"])
@pytest.mark.parametrize("length", [False, True], ids=["no content-length", "content-length"])
@pytest.mark.parametrize("ending,sent", [(name, SENT) for name in CONNECTION_ERRORS] + [("oversized DATA", 0)],
                         ids=[f"{name} after {SENT} bytes" for name in CONNECTION_ERRORS] + ["oversized DATA alone"])
def test_http2_connection_error_mid_answer_fails(zelk, h2_service, out, command, length, ending, sent):
    h2_service.http2 = Http2Origin(BODY, CONNECTION_ERRORS[ending], sent=sent, length=length)
    result = run(zelk, h2_service, command, out)
    assert_failed(result, command, out, BODY[:sent])


@pytest.mark.parametrize("command", ["download", "details"])
def test_http2_stream_that_ends_cleanly_is_whole(zelk, h2_service, out, command):
    h2_service.http2 = Http2Origin(BODY, CLEAN_END, sent=len(BODY))
    result = run(zelk, h2_service, command, out)
    assert result.status == 0, result
    if command == "download":
        assert [p.read_bytes() for p in out.iterdir()] == [BODY]
    else:
        assert json.loads(result.out)["result"]["body"] == json.loads(BODY)


def assert_whole(result, command, out, content):
    assert (result.status, result.err) == (0, b""), result
    if command == "download":
        assert [p.read_bytes() for p in out.iterdir()] == [content]
    else:
        assert json.loads(result.out)["result"]["body"] == (json.loads(content) if content else {})


@pytest.mark.parametrize("command", ["download", "details"])
@pytest.mark.parametrize("ending", ENDINGS, ids=[e.name for e in ENDINGS])
def test_answer_is_whole_only_when_its_end_was_seen(zelk, service, out, command, ending):
    ending.serve(service)
    result = run(zelk, service, command, out)
    if ending.cut is None:
        assert_whole(result, command, out, ending.whole)
    else:
        assert_failed(result, command, out, ending.cut)
