"""Download progress: one updating line on standard error when it is a terminal (run
under a pseudo-terminal here), erased before anything else is written; nothing at all
when standard error is not a terminal."""
import json
import os
import pty
import re
import socket
import subprocess
import threading
import time

import pytest

from conftest import WRAPPER, ZELK
from service import Answer, Service, fatal_message
from trace_facts import facts_of

SIZE = 1 << 20
BODY = bytes(range(256)) * (SIZE // 256)
DRAWING = re.compile(rb"\rDownloading ([^\r\n]*)")
ERASE = re.compile(rb"\r +\r")


class Paced(Answer):
    """An answer whose body goes out in pieces with a pause after each."""
    pieces: int = 10
    pause: float = 0.08


class PacedService(Service):
    """The fake service, sending Paced answers slowly."""

    def _send(self, conn, answer):
        if not isinstance(answer, Paced):
            return Service._send(conn, answer)
        body = answer.wire_body()
        head = ["HTTP/1.1 200 OK", *(f"{n}: {v}" for n, v in answer.headers), "Connection: close"]
        if answer.length:
            head.append(f"Content-Length: {len(body)}")
        conn.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
        step = -(-len(body) // answer.pieces)
        end = len(body) if answer.drop_after < 0 else answer.drop_after
        for at in range(0, end, step):
            conn.sendall(body[at:min(at + step, end)])
            time.sleep(answer.pause)
        if answer.drop_after >= 0:
            conn.shutdown(socket.SHUT_RDWR)
        return False


@pytest.fixture
def paced(tmp_path_factory):
    svc = PacedService(tmp_path_factory.mktemp("service"))
    yield svc
    svc.close()


def download_on_terminal(paced, home, directory, answer, flags=(), **extra):
    """Runs a download (with `flags` after its words) with standard error on a
    pseudo-terminal; (status, stdout, screen)."""
    paced.answer(answer)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": str(home),
           **paced.env(**extra)}
    screen, terminal = pty.openpty()
    proc = subprocess.Popen(WRAPPER + [str(ZELK), "create", "download", "-p", "/1/2", "-l",
                                       str(directory), *flags],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=terminal)
    os.close(terminal)
    shown = bytearray()

    def read_screen():
        while True:
            try:
                chunk = os.read(screen, 4096)
            except OSError:  # EIO once the last writer is gone
                return
            if not chunk:
                return
            shown.extend(chunk)

    reader = threading.Thread(target=read_screen, daemon=True)
    reader.start()
    out = proc.stdout.read()
    status = proc.wait(timeout=120)
    reader.join(timeout=30)
    os.close(screen)
    return status, out, bytes(shown)


NAMED = [("Content-Disposition", 'attachment; filename="data.bin"')]


def split_at_last_erase(shown):
    """What the terminal got before the last erasing of the line, the erasing, and after."""
    erasings = list(ERASE.finditer(shown))
    assert erasings, shown
    last = erasings[-1]
    return shown[:last.start()], last.group(), shown[last.end():]


def test_known_size_shows_bytes_rate_and_percentage_then_erases(paced, home, out):
    status, stdout, shown = download_on_terminal(paced, home, out, Paced(headers=NAMED, body=BODY))
    assert status == 0
    assert json.loads(stdout)["result"]["body"] == {"filename": f"{out}/data.bin"}
    assert (out / "data.bin").read_bytes() == BODY

    drawn, erasing, after = split_at_last_erase(shown)
    drawings = DRAWING.findall(drawn)
    assert drawings, shown
    for drawing in drawings:
        assert re.fullmatch(rb"[\d.]+ (B|KiB|MiB) of 1\.0 MiB \(\d{1,3}%\) at [\d.]+ (B|KiB|MiB)/s *",
                            drawing), drawing
    percents = [int(p) for p in re.findall(rb"\((\d+)%\)", drawn)]
    assert percents == sorted(percents) and percents[-1] <= 100
    # One line redrawn in place, then blanked over its whole width: no line feed ever.
    assert b"\n" not in shown and after == b""
    assert len(erasing) - 2 >= max(len(b"Downloading " + d) for d in drawings)


def test_unknown_size_shows_no_percentage(paced, home, out):
    status, _, shown = download_on_terminal(paced, home, out,
                                            Paced(headers=NAMED, body=BODY, length=False))
    assert status == 0
    assert (out / "data.bin").read_bytes() == BODY
    drawn, _, after = split_at_last_erase(shown)
    drawings = DRAWING.findall(drawn)
    assert drawings, shown
    assert all(re.fullmatch(rb"[\d.]+ (B|KiB|MiB) at [\d.]+ (B|KiB|MiB)/s *", d) for d in drawings), drawings
    assert b"\n" not in shown and after == b""


def test_line_is_erased_before_the_fatal_line_of_a_failed_download(paced, home, out):
    status, stdout, shown = download_on_terminal(
        paced, home, out, Paced(headers=NAMED, body=BODY, drop_after=SIZE // 2))
    assert (status, stdout) == (1, b"")
    drawn, _, after = split_at_last_erase(shown)
    assert DRAWING.search(drawn) and b"\n" not in drawn, shown
    # The terminal shows the fatal line's line feed as CR LF.
    message = fatal_message(after.replace(b"\r\n", b"\n"))
    assert message and message.startswith(f"save failed (write): "), after
    assert (out / "data.bin").stat().st_size < SIZE


def test_nothing_changes_when_standard_error_is_not_a_terminal(zelk, paced, out):
    paced.answer(Paced(headers=NAMED, body=BODY))
    result = zelk("create", "download", "-p", "/1/2", "-l", str(out), env=paced.env())
    assert (result.status, result.err) == (0, b"")
    assert result.out == (b'{"command":{"options":{"local-path":"%s","remote-path":"/1/2"},'
                          b'"query":["create","download"]},"result":{"body":{"filename":"%s/data.bin"},'
                          b'"status":"done"}}\n' % (str(out).encode(), str(out).encode()))


def test_no_line_amid_a_trace_on_the_terminal(paced, home, out, tmp_path):
    # A trace on standard error: its lines arrive whole, and no progress line garbles them.
    status, _, shown = download_on_terminal(paced, home, out, Paced(headers=NAMED, body=BODY), ZELK_TRACE="1")
    assert status == 0 and (out / "data.bin").read_bytes() == BODY
    assert not DRAWING.search(shown) and not ERASE.search(shown), shown
    facts_of(shown.replace(b"\r\n", b"\n"))  # whole trace lines, nothing else
    # A trace in a file leaves the terminal's line as it is.
    status, _, shown = download_on_terminal(paced, home, out, Paced(headers=NAMED, body=BODY),
                                            ZELK_TRACE=str(tmp_path / "trace.log"))
    assert status == 0 and DRAWING.search(shown) and b"\n" not in shown, shown
    assert b"zelk-trace: " in (tmp_path / "trace.log").read_bytes()


@pytest.mark.parametrize("flag", ["-s", "--silent"])
def test_silent_run_draws_no_line(paced, home, out, flag):
    status, stdout, shown = download_on_terminal(paced, home, out, Paced(headers=NAMED, body=BODY), flags=(flag,))
    assert (status, stdout, shown) == (0, b"", b"")
    assert (out / "data.bin").read_bytes() == BODY
    # A failure still says so, on a terminal with no line drawn before it.
    status, stdout, shown = download_on_terminal(
        paced, home, out, Paced(headers=NAMED, body=BODY, drop_after=SIZE // 2), flags=(flag,))
    assert (status, stdout) == (1, b"")
    message = fatal_message(shown.replace(b"\r\n", b"\n"))
    assert message and message.startswith("save failed (write): "), shown
