"""What a pipeline may ask of the requests through the environment, beyond the defaults:
ZELK_CHECK_STATUS fails a run on a final status of 400 or more (before a download's file
is opened), ZELK_READ_TIMEOUT fails a run that receives no byte for N seconds. Unset,
empty or "0", nothing changes; any other unusable value is reported once and ignored."""
import json
import subprocess

import pytest

from h2_origin import CLEAN_END, Http2Origin
from service import Answer, fatal_message, json_answer, redirect
from test_progress import Paced, paced  # noqa: F401 (a fixture)

BASE = "/leet/search"
DETAILS = ("read", "details", "-p", "/1/2")
NAMED = [("Content-Disposition", 'attachment; filename="data.bin"')]
GOOD = b"the good artifact"


def download_words(out):
    return ("create", "download", "-p", "/1/2", "-l", str(out))


# --- ZELK_CHECK_STATUS --------------------------------------------------------------------

STATUSES = [
    # (answer, failure cause with the check on, or None when the run succeeds)
    (Answer(status=200, headers=NAMED, body=b"ok"), None),
    (Answer(status=302, reason="Found", headers=NAMED, body=b"moved nowhere"), None),  # no Location: final
    (Answer(status=399, reason="Odd", headers=NAMED, body=b"odd"), None),
    (Answer(status=400, reason="Bad Request", headers=NAMED, body=b"bad"), "status 400 Bad Request"),
    (Answer(status=404, headers=NAMED, body=b"<html>not here</html>"), "status 404 Not Found"),
    (Answer(status=500, headers=NAMED, body=b"<html>broken</html>"), "status 500 Internal Server Error"),
    (Answer(raw=b"HTTP/1.1 404\r\nContent-Disposition: attachment; filename=data.bin\r\n"
                b"Content-Length: 4\r\n\r\ngone"), "status 404"),
]
STATUS_IDS = ["200", "302 without Location", "399", "400", "404", "500", "404 without reason"]


@pytest.mark.parametrize("value", ["1", "true", "TRUE"])
@pytest.mark.parametrize("answer,cause", STATUSES, ids=STATUS_IDS)
def test_check_fails_a_read_on_an_error_status(zelk, service, value, answer, cause):
    service.answer(answer)
    result = zelk(*DETAILS, env=service.env(ZELK_CHECK_STATUS=value))
    if cause is None:
        assert (result.status, result.err) == (0, b""), result
        assert json.loads(result.out)["result"]["status"] == "done"
    else:
        assert (result.status, result.out) == (1, b""), result
        assert fatal_message(result.err) == f'request failed (create): Get "{service.origin}{BASE}/meta/1/2": {cause}'


@pytest.mark.parametrize("existing", [False, True], ids=["no target", "existing target"])
@pytest.mark.parametrize("answer,cause", STATUSES, ids=STATUS_IDS)
def test_check_leaves_the_download_target_alone(zelk, service, out, answer, cause, existing):
    target = out / "data.bin"
    if existing:
        target.write_bytes(GOOD)
    service.answer(answer)
    result = zelk(*download_words(out), env=service.env(ZELK_CHECK_STATUS="1"))
    if cause is None:
        assert result.status == 0, result
        assert target.read_bytes() != GOOD
    else:
        assert (result.status, result.out) == (1, b""), result
        assert fatal_message(result.err) == f'request failed (create): Get "{service.origin}{BASE}/zip/1/2": {cause}'
        # Neither created nor truncated: the check comes before the file is opened.
        assert [p.name for p in out.iterdir()] == (["data.bin"] if existing else [])
        if existing:
            assert target.read_bytes() == GOOD


def test_check_names_the_address_that_answered_after_redirects(zelk, service):
    service.answer(redirect(f"{BASE}/next"), json_answer('{"error":"gone"}', status=404))
    result = zelk(*DETAILS, env=service.env(ZELK_CHECK_STATUS="1"))
    assert (result.status, result.out) == (1, b"")
    assert fatal_message(result.err) == f'request failed (create): Get "{service.origin}{BASE}/next": status 404 Not Found'


def test_check_on_http2_has_no_reason_phrase(zelk, service, out):
    service.alpn = ["h2", "http/1.1"]
    body = b'{"error":"nope"}'
    service.http2 = Http2Origin(body, CLEAN_END, sent=len(body), status=404)
    result = zelk(*DETAILS, env=service.env(ZELK_CHECK_STATUS="1"))
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err) == f'request failed (create): Get "{service.origin}{BASE}/meta/1/2": status 404'
    result = zelk(*download_words(out), env=service.env(ZELK_CHECK_STATUS="1"))
    assert fatal_message(result.err).endswith("/zip/1/2\": status 404") and list(out.iterdir()) == [], result
    # Off, the same answer is the body as ever.
    result = zelk(*DETAILS, env=service.env())
    assert result.status == 0 and b'"body":{"error":"nope"}' in result.out, result


def run_both(zelk, service, words, answer, value, cwd):
    """The outcome of `words` without ZELK_CHECK_STATUS and with `value`, the answer scripted for each."""
    outcomes = []
    for setting in (None, value):
        service.answer(answer)
        outcomes.append(zelk(*words, env=service.env(ZELK_CHECK_STATUS=setting), cwd=cwd))
    return outcomes


@pytest.mark.parametrize("value,notice", [
    ("", None), ("0", None), ("false", None), ("FALSE", None),
    ("yes", 'zelk: ignoring ZELK_CHECK_STATUS="yes": not 0, 1, false or true\n'),
    ("2", 'zelk: ignoring ZELK_CHECK_STATUS="2": not 0, 1, false or true\n'),
    ("on\x1b", 'zelk: ignoring ZELK_CHECK_STATUS="on\\x1b": not 0, 1, false or true\n'),
])
def test_off_or_unusable_changes_nothing_else(zelk, service, tmp_path, value, notice):
    work = tmp_path / "work"
    work.mkdir()
    page = Answer(status=404, headers=NAMED, body=b"<html>not here</html>")
    for words in (DETAILS, download_words(work)):
        plain, other = run_both(zelk, service, words, page, value, work)
        assert plain.status == 0, plain
        expected_err = notice.encode() if notice else b""
        assert (other.status, other.out, other.err) == (plain.status, plain.out, expected_err), value
    assert (work / "data.bin").read_bytes() == b"<html>not here</html>"
    # A command that makes no request reports an unusable value too, once.
    result = zelk("version", "cli", env={"ZELK_CHECK_STATUS": value})
    assert (result.status, result.err) == (0, notice.encode() if notice else b"")


# --- ZELK_READ_TIMEOUT --------------------------------------------------------------------

STALLED_HEAD = Answer(raw=b"")
STALLED_HEAD_LINES = Answer(raw=b"HTTP/1.1 200 OK\r\nContent-Le")
STALLED_BODY = Answer(raw=b"HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=data.bin\r\n"
                          b"Content-Length: 100\r\n\r\nonly ten b")


@pytest.mark.parametrize("answer", [STALLED_HEAD, STALLED_HEAD_LINES], ids=["nothing", "part of the head"])
@pytest.mark.parametrize("command", ["details", "download"])
def test_a_stalled_head_fails_the_request(zelk, service, out, answer, command):
    service.answer(answer)
    words = DETAILS if command == "details" else download_words(out)
    endpoint = "meta" if command == "details" else "zip"
    result = zelk(*words, env=service.env(ZELK_READ_TIMEOUT="1"), timeout=30)
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err) == f'request failed (create): Get "{service.origin}{BASE}/{endpoint}/1/2": no data for 1 s'
    assert list(out.iterdir()) == []


def test_a_stalled_body_fails_the_read(zelk, service):
    service.answer(STALLED_BODY)
    result = zelk(*DETAILS, env=service.env(ZELK_READ_TIMEOUT="1"), timeout=30)
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err) == "response failed (read): no data for 1 s"


def test_a_stalled_download_keeps_the_part_written(zelk, service, out):
    service.answer(STALLED_BODY)
    result = zelk(*download_words(out), env=service.env(ZELK_READ_TIMEOUT="1"), timeout=30)
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err) == "save failed (write): no data for 1 s"
    assert (out / "data.bin").read_bytes() == b"only ten b"


def trickled(body):
    """An answer whose body goes out a byte at a time, 0.4 s apart."""
    answer = Paced(body=body)
    answer.pieces, answer.pause = len(body), 0.4
    return answer


def test_the_limit_is_on_silence_not_on_the_whole_run(zelk, paced):
    # Seven pauses of 0.4 s: longer in all than the limit, each shorter.
    paced.answer(trickled(b'{"a":1}'))
    result = zelk(*DETAILS, env=paced.env(ZELK_READ_TIMEOUT="1"), timeout=60)
    assert (result.status, result.err) == (0, b""), result
    assert b'"body":{"a":1}' in result.out


@pytest.mark.parametrize("value", [None, "", "0"], ids=["unset", "empty", "0"])
def test_without_a_limit_a_stalled_head_is_waited_for(zelk, service, value):
    service.answer(STALLED_HEAD)
    # Still waiting well after a limit of one second would have ended it.
    with pytest.raises(subprocess.TimeoutExpired):
        zelk(*DETAILS, env=service.env(ZELK_READ_TIMEOUT=value), timeout=3)


@pytest.mark.parametrize("value", ["abc", "-1", "1.5", "86401", " 1", "1s"])
def test_unusable_limits_are_reported_once_and_ignored(zelk, service, value):
    notice = f'zelk: ignoring ZELK_READ_TIMEOUT="{value}": not a whole number of seconds from 1 to 86400\n'
    service.answer(json_answer('{"a":1}'), json_answer('{"a":1}'))
    plain = zelk(*DETAILS, env=service.env())
    other = zelk(*DETAILS, env=service.env(ZELK_READ_TIMEOUT=value))
    assert (other.status, other.out, other.err) == (plain.status, plain.out, notice.encode())


def test_the_trace_says_what_is_on(zelk, service):
    service.answer(json_answer('{"a":1}', status=404))
    result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1", ZELK_CHECK_STATUS="1", ZELK_READ_TIMEOUT="30"))
    assert result.status == 1
    lines = result.err.decode().splitlines()
    facts = [line.split(" ", 2)[2] for line in lines[:-1]]
    assert facts[:2] == ["status check: on (ZELK_CHECK_STATUS): a final status of 400 or more fails",
                         "read limit: 30 s without a byte fails (ZELK_READ_TIMEOUT)"]
    assert facts[-1] == "failed: " + fatal_message(lines[-1].encode() + b"\n")
    # Off, the trace says nothing of them.
    service.answer(json_answer('{"a":1}'))
    result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1", ZELK_CHECK_STATUS="0", ZELK_READ_TIMEOUT="0"))
    assert result.status == 0 and b"status check" not in result.err and b"read limit" not in result.err
