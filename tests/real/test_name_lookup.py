"""The connect limit bounds the name lookup: with a name server that never answers and
a resolv.conf that would let the system resolver wait for minutes, zelk gives up after
its own limit. Each run gets a resolv.conf and an empty /etc/hosts bind-mounted in a
mount namespace of its own, inside the lab's network namespace: the only name server
is a silent listener on the namespace's loopback."""
import os
import socket
import subprocess
import threading
import time

import pytest

from conftest import ZELK
from lab import BASE, ORIGIN_HOST

# What the system resolver would take here: 5 attempts of 30 s.
RESOLV_CONF = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n"
# Far below the resolver's 150 s and far above the 30 s limit, for noisy machines.
BOUND = 100


@pytest.fixture
def silent_name_server():
    """Takes DNS queries on 127.0.0.1:53, over UDP and TCP, and never answers them."""
    if os.environ.get("ZELK_REAL_NAMESPACE") != "1":
        pytest.exit("run this stage through tests/real/run.sh (it needs private namespaces)", 2)
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 53))
    tcp = socket.create_server(("127.0.0.1", 53))
    held = []

    def swallow():
        while True:
            try:
                udp.recv(4096)
            except OSError:
                return

    def hold():
        while True:
            try:
                held.append(tcp.accept()[0])
            except OSError:
                return

    for target in (swallow, hold):
        threading.Thread(target=target, daemon=True).start()
    yield
    for sock in [udp, tcp, *held]:
        sock.close()


def test_silent_name_server_fails_within_the_connect_limit(silent_name_server, tmp_path):
    resolv, hosts, home = tmp_path / "resolv.conf", tmp_path / "hosts", tmp_path / "home"
    resolv.write_text(RESOLV_CONF)
    hosts.write_text("")
    home.mkdir()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": str(home)}
    # No proxy: zelk looks the service's name up itself.
    script = 'mount --bind "$1" /etc/resolv.conf && mount --bind "$2" /etc/hosts && shift 2 && exec "$@"'
    started = time.monotonic()
    proc = subprocess.run(["unshare", "--mount", "--", "sh", "-c", script, "sh", str(resolv), str(hosts),
                           str(ZELK), "read", "details", "-p", "/242855/1"],
                          env=env, capture_output=True, timeout=200)
    elapsed = time.monotonic() - started
    assert (proc.returncode, proc.stdout) == (1, b""), proc
    assert f'request failed (create): Get "https://{ORIGIN_HOST}{BASE}/meta/242855/1": '.encode() in proc.stderr
    assert elapsed < BOUND, f"gave up after {elapsed:.0f} s"
