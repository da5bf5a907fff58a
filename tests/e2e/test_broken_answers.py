"""An answer counts as whole only when its protocol says it ended cleanly. A connection
that breaks off in the middle of an answer, however it does, fails the command
("response failed (read): ..." or "save failed (write): ...", status 1), and a download
keeps the part that arrived."""
import json

import pytest

from h2_origin import CLEAN_END, CONNECTION_ERRORS, Http2Origin
from service import Answer, fatal_message

BODY = b'{"name":"' + b"x" * 200 + b'"}'
SENT = 10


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


@pytest.mark.parametrize("command", ["download", "details"])
def test_http1_answer_delimited_by_a_close_without_close_notify_fails(zelk, service, out, command):
    # No Content-Length, no chunked coding: the close is the end, and drop_after cuts
    # the TCP connection without TLS close_notify.
    service.answer(Answer(body=BODY, length=False, drop_after=SENT))
    result = run(zelk, service, command, out)
    assert_failed(result, command, out, BODY[:SENT])


@pytest.mark.parametrize("command", ["download", "details"])
def test_http1_answer_delimited_by_a_close_with_close_notify_is_whole(zelk, service, out, command):
    service.answer(Answer(body=BODY, length=False))
    result = run(zelk, service, command, out)
    assert result.status == 0, result
    if command == "download":
        assert [p.read_bytes() for p in out.iterdir()] == [BODY]
