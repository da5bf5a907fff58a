"""How answers are read: interim heads (1xx) before the final head count for nothing, and
content codings are named without regard to letter case."""
import json

import pytest

from service import Answer, json_answer

BASE = "/leet/search"
DETAILS = ("read", "details", "-p", "/1/2")

CONTINUE = b"HTTP/1.1 100 Continue\r\n\r\n"
# An early hint with every field the client acts on; none of them may reach the final answer.
HINTS = (b"HTTP/1.1 103 Early Hints\r\n"
         b"Link: </style.css>; rel=preload\r\n"
         b'Content-Disposition: attachment; filename="hint.zip"\r\n'
         b"filename: hint-field.zip\r\n"
         b"Content-Encoding: gzip\r\n"
         b"Location: /leet/search/hinted\r\n"
         b"\r\n")
INTERIMS = {"continue": CONTINUE, "hints": HINTS, "several": CONTINUE + HINTS + HINTS}


def body(result):
    """The "body" of a successful command's envelope."""
    assert result.status == 0 and result.err == b"", result
    return json.loads(result.out)["result"]["body"]


def download(zelk, service, directory):
    """Runs create download into `directory`; the saved file's name."""
    result = zelk("create", "download", "-p", "/1/2", "-l", str(directory), env=service.env())
    saved = body(result)["filename"]
    assert saved.startswith(f"{directory}/"), saved
    return saved[len(str(directory)) + 1:]


# --- interim heads ----------------------------------------------------------------------------

NAMED = [("Content-Disposition", 'attachment; filename="final.zip"')]


@pytest.mark.parametrize("interim", INTERIMS.values(), ids=INTERIMS.keys())
@pytest.mark.parametrize("headers,gzip,saved", [
    (NAMED, False, "final.zip"),
    (NAMED, True, "final.zip"),
    ([], False, "default-filename"),  # the hint's name fields are not the answer's
], ids=["named", "named-gzip", "unnamed"])
def test_download_after_interim_heads(zelk, service, out, interim, headers, gzip, saved):
    content = b"payload " * 1000
    service.answer(Answer(headers=headers, body=content, gzip=gzip, interim=interim))
    assert download(zelk, service, out) == saved
    assert sorted(p.name for p in out.iterdir()) == [saved]
    assert (out / saved).read_bytes() == content


@pytest.mark.parametrize("interim", INTERIMS.values(), ids=INTERIMS.keys())
@pytest.mark.parametrize("gzip", [True, False], ids=["gzip", "plain"])  # plain: the hint's coding is not the answer's
def test_json_answer_after_interim_heads(zelk, service, interim, gzip):
    service.answer(Answer(headers=[("Content-Type", "application/json")], body=b'{"final":true}',
                          gzip=gzip, interim=interim))
    assert body(zelk(*DETAILS, env=service.env())) == {"final": True}
    assert len(service.requests) == 1


@pytest.mark.parametrize("interim", INTERIMS.values(), ids=INTERIMS.keys())
def test_redirect_after_interim_heads_is_followed(zelk, service, interim):
    service.answer(Answer(status=302, headers=[("Location", f"{BASE}/moved")], body=b"moved", interim=interim),
                   Answer(body=b'{"end":1}', interim=interim))
    assert body(zelk(*DETAILS, env=service.env())) == {"end": 1}
    assert service.paths == [f"{BASE}/meta/1/2", f"{BASE}/moved"]


@pytest.mark.parametrize("interim", INTERIMS.values(), ids=INTERIMS.keys())
def test_location_of_an_interim_head_is_not_followed(zelk, service, interim):
    service.answer(Answer(status=302, body=b'{"moved":"nowhere"}', interim=interim))
    assert body(zelk(*DETAILS, env=service.env())) == {"moved": "nowhere"}
    assert service.paths == [f"{BASE}/meta/1/2"]


# --- content codings --------------------------------------------------------------------------

CODINGS = ["gzip", "GZIP", "Gzip", "gZiP"]


@pytest.mark.parametrize("coding", CODINGS)
def test_coding_name_is_case_insensitive(zelk, service, out, coding):
    service.answer(Answer(body=b'{"zipped":true}', gzip=True, coding=coding))
    assert body(zelk(*DETAILS, env=service.env())) == {"zipped": True}
    content = bytes(range(256)) * 400
    service.answer(Answer(headers=NAMED, body=content, gzip=True, coding=coding))
    assert download(zelk, service, out) == "final.zip"
    assert (out / "final.zip").read_bytes() == content
