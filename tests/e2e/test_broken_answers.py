"""An answer counts as whole only when its protocol says it ended cleanly, whatever the
connection does next. A connection that breaks off in the middle of an answer, however
it does, fails the command ("response failed (read): ..." or "save failed (write): ...",
status 1), and a download keeps the part that arrived.

On HTTP/2 the end is END_STREAM on the request's stream, or the Content-Length it
announced, all of it read, or a status without content.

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

from h2_origin import (CANCEL, CLEAN_END, CLOSE_NOTIFY, CONNECTION_ERRORS, DATA, END_STREAM, FIN, NEXT_STREAM, NO_ERROR,
                       WAIT, Http2Origin, frame, goaway, rst_stream)
from service import Answer, fatal_message

BODY = b'{"name":"' + b"x" * 200 + b'"}'
SENT = 10
CUT = 100  # a framing row's cut: this much of a body of 2000 bytes
LONG = b'{"name":"' + b"y" * 1986 + b'"}'
LAST_STREAM = 2**31 - 1  # a graceful GOAWAY's last-stream-id: every stream opened so far may complete


@dataclass
class Ending:
    name: str
    serve: Callable      # scripts the service: serve(service)
    cut: Optional[bytes] = None  # the part that arrives of a cut answer; None when the answer is whole
    whole: bytes = BODY  # the content of a whole answer


def h2(body=BODY, **origin):
    """The answer goes out over HTTP/2 from an Http2Origin made with `origin`."""
    def serve(service):
        service.alpn = ["h2", "http/1.1"]
        service.http2 = Http2Origin(body, **origin)
    return serve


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


def with_and_without_length(name, cut=None, whole=BODY, body=BODY, cut_with_length="same", **origin):
    """The HTTP/2 ending `name`, once without content-length and once with it.
    `cut_with_length` is the outcome with it, when that differs."""
    with_length = cut if cut_with_length == "same" else cut_with_length
    return [Ending(f"h2 {name}", h2(body, length=False, **origin), cut, whole),
            Ending(f"h2 {name}, content-length", h2(body, length=True, **origin), with_length, whole)]


ALL = len(BODY)
GZIPPED = gzip.compress(BODY)
ENDINGS = [
    # HTTP/2, whole: END_STREAM came, whatever the connection did next.
    *with_and_without_length("END_STREAM, connection kept", ending=CLEAN_END, sent=ALL),
    *with_and_without_length("END_STREAM, then FIN", ending=CLEAN_END, sent=ALL, close=FIN),
    *with_and_without_length("END_STREAM, GOAWAY NO_ERROR, connection kept", ending=CLEAN_END + goaway(1),
                             sent=ALL, close=WAIT),
    *with_and_without_length("END_STREAM, GOAWAY NO_ERROR, then FIN", ending=CLEAN_END + goaway(1), sent=ALL,
                             close=FIN),
    *with_and_without_length("END_STREAM, GOAWAY NO_ERROR, then close_notify", ending=CLEAN_END + goaway(1),
                             sent=ALL, close=CLOSE_NOTIFY),
    *with_and_without_length("GOAWAY last-stream-id 1 before the head, END_STREAM, close_notify",
                             before=goaway(1), ending=CLEAN_END, sent=ALL, close=CLOSE_NOTIFY),
    # As nginx answers with keepalive_timeout 0 and apache on a graceful restart.
    *with_and_without_length("graceful GOAWAY before the head, END_STREAM, then FIN", before=goaway(LAST_STREAM),
                             ending=CLEAN_END, sent=ALL, close=FIN),
    *with_and_without_length("END_STREAM on the head, no content", body=b"", whole=b"", ending=None, sent=0),
    Ending("h2 204, END_STREAM on the head", h2(b"", status=204, ending=None, sent=0, close=FIN), whole=b""),
    Ending("h2 304, END_STREAM on the head", h2(b"", status=304, ending=None, sent=0, close=FIN), whole=b""),
    # After a redirect on the same connection, the request's stream is the next one.
    *with_and_without_length("after a redirect, END_STREAM, GOAWAY NO_ERROR, then FIN", redirect_to="/next",
                             ending=frame(DATA, END_STREAM, NEXT_STREAM) + goaway(NEXT_STREAM), sent=ALL,
                             close=FIN),
    # HTTP/2, cut: the connection broke, or the stream was reset, before END_STREAM.
    *[e for name, frames in CONNECTION_ERRORS.items()
      for e in with_and_without_length(f"{name} after {SENT} bytes", cut=BODY[:SENT], ending=frames, sent=SENT)],
    *with_and_without_length("oversized DATA alone", cut=b"", ending=CONNECTION_ERRORS["oversized DATA"], sent=0),
    *with_and_without_length(f"RST_STREAM NO_ERROR after {SENT} bytes, connection kept", cut=BODY[:SENT],
                             ending=rst_stream(NO_ERROR), sent=SENT, settle=True, close=WAIT),
    *with_and_without_length(f"RST_STREAM CANCEL after {SENT} bytes, connection kept", cut=BODY[:SENT],
                             ending=rst_stream(CANCEL), sent=SENT, settle=True, close=WAIT),
    # Every byte arrived, but the stream was reset instead of ended: only a
    # content-length says that the content was all there.
    *with_and_without_length("RST_STREAM NO_ERROR after all the content, connection kept", cut=BODY,
                             cut_with_length=None, ending=rst_stream(NO_ERROR), sent=ALL, settle=True, close=WAIT),
    *with_and_without_length(f"after a redirect, RST_STREAM NO_ERROR after {SENT} bytes", cut=BODY[:SENT],
                             redirect_to="/next", ending=rst_stream(NO_ERROR, NEXT_STREAM), sent=SENT, settle=True,
                             close=WAIT),
    *with_and_without_length(f"FIN after {SENT} bytes", cut=BODY[:SENT], ending=b"", sent=SENT, settle=True,
                             close=FIN),
    *with_and_without_length(f"close_notify after {SENT} bytes", cut=BODY[:SENT], ending=b"", sent=SENT,
                             settle=True, close=CLOSE_NOTIFY),
    *with_and_without_length(f"GOAWAY NO_ERROR after {SENT} bytes, then FIN", cut=BODY[:SENT], ending=goaway(1),
                             sent=SENT, settle=True, close=FIN),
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
    # Chunked but not last: libcurl stops at the last chunk, yet only the close ends
    # such an answer, and it never came.
    Ending("h1 chunked, then identity, connection kept",
           h1(raw(b"200 OK\r\nTransfer-Encoding: chunked, identity", chunks(BODY))), cut=BODY),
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


@pytest.mark.parametrize("command", ["download", "details"])
def test_a_coding_that_does_not_end_in_chunked_is_named_as_the_reason(zelk, service, out, command):
    # The connection stays open: the failure must not claim that it closed.
    h1(raw(b"200 OK\r\nTransfer-Encoding: chunked, identity", chunks(BODY)))(service)
    result = run(zelk, service, command, out)
    assert_failed(result, command, out, BODY)
    assert fatal_message(result.err).endswith(
        ": Transfer-Encoding does not end in chunked, and no TLS close_notify ended the answer"), result
