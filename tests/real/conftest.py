"""Fixtures of the real-server stage: one lab of servers for the whole session, and a
runner for the built zelk binary with a clean environment."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from dynamic import DynamicLab
from lab import Lab

ROOT = Path(__file__).resolve().parents[2]
# The helpers both suites share (tests/trace_facts.py).
sys.path.insert(0, str(ROOT / "tests"))
ZELK = Path(os.environ.get("ZELK_BIN", ROOT / "build" / "src" / "zelk")).resolve()


@pytest.fixture(scope="session")
def lab():
    if os.environ.get("ZELK_REAL_NAMESPACE") != "1":
        pytest.exit("run this stage through tests/real/run.sh (it needs private namespaces)", 2)
    with tempfile.TemporaryDirectory(prefix="zelk-real-") as d:
        servers = Lab(d)
        try:
            yield servers
        finally:
            servers.stop()


@pytest.fixture(scope="session")
def dynamic(lab):
    """The upstream of dynamic answers and the servers in front of it (dynamic.py)."""
    servers = DynamicLab(lab)
    try:
        yield servers
    finally:
        servers.stop()


@pytest.fixture
def origin(lab):
    """Lets a test point the service's host name at another listener; restored after."""
    yield lab.hosts.point
    lab.hosts.point("127.0.0.1")


class Result:
    def __init__(self, proc):
        self.status, self.out, self.err = proc.returncode, proc.stdout, proc.stderr

    def __repr__(self):
        return f"Result(status={self.status}, out={self.out[:300]!r}, err={self.err!r})"


@pytest.fixture
def zelk(lab, tmp_path):
    """Runs zelk trusting only the lab's CA, with no proxy unless the test gives one;
    a variable given as None is left out."""
    home = tmp_path / "home"
    home.mkdir()

    def run(*args, env=None, cwd=None):
        e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": str(home),
             "SSL_CERT_FILE": str(lab.ca_file)}
        e.update(env or {})
        e = {name: value for name, value in e.items() if value is not None}
        proc = subprocess.run([str(ZELK), *args], env=e, cwd=cwd, capture_output=True, timeout=120)
        return Result(proc)
    return run
