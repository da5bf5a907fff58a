#!/usr/bin/env python3
"""Completes `zelk r` in a real interactive bash with bash-completion, the way a user does:
on a pseudo-terminal, typing the words and two tabs. Checks that zelk's completion was not
loaded when the shell started, that bash-completion loaded it on demand from the installed
package, and that it offered read and run with their descriptions.

Usage: bash_completes.py  (zelk installed as /usr/bin/zelk; exits 1 with the terminal's
transcript on a failure)"""
import os
import pty
import select
import sys
import tempfile
import time

TIMEOUT = 30


class Terminal:
    def __init__(self, argv, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(argv[0], argv, env)
        self.transcript = b""

    def expect(self, marker, since):
        """Reads until `marker` shows after byte `since` of the transcript."""
        deadline = time.monotonic() + TIMEOUT
        while marker not in self.transcript[since:]:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                fail(f"no {marker!r} within {TIMEOUT}s", self.transcript)
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                fail(f"the shell ended before {marker!r}", self.transcript)
            self.transcript += chunk

    def type(self, keys, marker):
        """Types `keys` and waits for `marker` in what the terminal shows afterwards;
        returns where that part of the transcript begins."""
        since = len(self.transcript)
        os.write(self.fd, keys)
        self.expect(marker, since)
        return since

    def close(self):
        """Waits for the shell to end, ending it after the time-out."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            if select.select([self.fd], [], [], 0.1)[0]:
                try:
                    self.transcript += os.read(self.fd, 4096)
                except OSError:
                    pass
        else:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            fail("the shell did not end", self.transcript)
        os.close(self.fd)


def fail(why, transcript):
    sys.stderr.write(f"bash completion: {why}; the terminal showed:\n")
    sys.stderr.write(transcript.decode(errors="replace") + "\n")
    sys.exit(1)


def main():
    with tempfile.TemporaryDirectory() as home:
        complete_in(home)
    print("bash completion: loaded on demand; zelk r offers read and run")


def complete_in(home):
    rc = os.path.join(home, ".bashrc")
    with open(rc, "w") as f:
        f.write("source /usr/share/bash-completion/bash_completion\nPS1='prompt> '\n")
    # An empty home: no user completion directory can answer in place of the package's.
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "TERM": "dumb", "LANG": "C.UTF-8",
           "XDG_DATA_DIRS": "/usr/share", "INPUTRC": "/dev/null"}
    term = Terminal(["/bin/bash", "--noprofile", "--rcfile", rc, "-i"], env)
    term.expect(b"prompt> ", 0)
    # The markers are computed by the shell, so the echo of the typed line never matches.
    term.type(b"complete -p zelk >/dev/null 2>&1 || echo not-yet-$((6*7))\n", b"not-yet-42")
    listing = term.type(b"zelk r\t\t", b"Activate runner on Ulvenor")
    term.expect(b"Query information from Ulvenor", listing)
    term.type(b"\x15complete -p zelk | grep -q -- '-F ' && echo on-demand-$((6*7))\n",
              b"on-demand-42")
    os.write(term.fd, b"exit\n")
    term.close()


if __name__ == "__main__":
    main()
