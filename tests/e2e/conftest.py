"""Shared fixtures of the end-to-end suite: run the built zelk binary and capture its bytes."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
# The helpers both suites share (tests/trace_facts.py).
sys.path.insert(0, str(ROOT / "tests"))
ZELK = Path(os.environ.get("ZELK_BIN", ROOT / "build" / "src" / "zelk")).resolve()
# Runs the binary under an emulator when set (for example "qemu-arm -L /usr/arm-linux-gnueabihf").
WRAPPER = os.environ.get("ZELK_WRAPPER", "").split()

# The "Global Flags" section of every help screen below the root.
GLOBAL_FLAGS = (
    b"Global Flags:\n"
    b"  -c, --config string   config file (default is $HOME/.zelk.yaml)\n"
    b"  -s, --silent          silence standard output\n"
)

# Fixture modules of the suite.
pytest_plugins = ["service"]


class Result:
    def __init__(self, proc):
        self.status = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr

    def __repr__(self):
        return f"Result(status={self.status}, out={self.out!r}, err={self.err!r})"


def run_zelk(*args, env=None, cwd=None, home=None, timeout=60, input=None):
    """Runs zelk with the given words; returns status, stdout and stderr as bytes."""
    e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
    if home is not None:
        e["HOME"] = str(home)
    if env:
        e.update(env)
    e = {k: v for k, v in e.items() if v is not None}
    proc = subprocess.run(WRAPPER + [str(ZELK), *args], env=e, cwd=cwd, capture_output=True,
                          timeout=timeout, input=input)
    return Result(proc)


@pytest.fixture
def home(tmp_path):
    """An empty home directory for one test."""
    h = tmp_path / "home"
    h.mkdir()
    return h


@pytest.fixture
def out(tmp_path):
    """An empty directory to download into."""
    directory = tmp_path / "out"
    directory.mkdir()
    return directory


@pytest.fixture
def zelk(home):
    """Runs zelk with a fresh empty HOME unless the test gives another."""
    def run(*args, **kw):
        kw.setdefault("home", home)
        return run_zelk(*args, **kw)
    return run
