"""zelk with neither SSL_CERT_FILE nor SSL_CERT_DIR set: it trusts what the system's
trust store trusts, its bundle file and its hashed directory together, however a CA
was added to them. Each test gets a private copy of the store (lab.TrustStore)."""
import json
import re
import subprocess

import pytest

from lab import BASE, DETAILS, ORIGIN_HOST, TrustStore, subject_hash

SYSTEM_TRUST = {"SSL_CERT_FILE": None, "SSL_CERT_DIR": None}
# The one line a refused server leaves on stderr, after the date and time.
REFUSED = re.compile(rb'\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} request failed \(create\): '
                     + f'Get "https://{ORIGIN_HOST}{BASE}/meta/242855/1": '.encode() + rb'[^\n]+\n')


@pytest.fixture
def store(lab, tmp_path):
    """A fresh private system trust store, without the lab's CA until a test adds it."""
    with TrustStore(tmp_path) as store:
        yield store


def namesake(store, lab, tmp_path):
    """Another CA of the same name as the lab's (as after a key rotation), in the directory only."""
    old = tmp_path / "namesake.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", str(tmp_path / "namesake.key"), "-out", str(old), "-days", "2",
                    "-subj", "/CN=zelk real-server lab CA"],
                   check=True, capture_output=True)
    assert subject_hash(old) == subject_hash(lab.ca_file)
    store.add_to_directory(old)


def system_certificate(store):
    """One of the system's own certificates, under its hash name."""
    return next(p for p in sorted(store.path.glob("*.0")) if p.resolve().is_file())


def hash_taken(store, lab, tmp_path):
    """The lab CA's hash name .0 already taken by another certificate (a hash collision)."""
    store.link(system_certificate(store).name, subject_hash(lab.ca_file))


CASES = [
    # (case, how the lab's CA is added, what is there before, whether zelk trusts the server)
    ("installed", "installed", None, True),
    ("bundle only", "bundle only", None, True),
    ("directory only", "directory only", None, True),
    ("absent", "absent", None, False),
    ("installed at hash .1", "installed", hash_taken, True),
    ("directory only at hash .1", "directory only", hash_taken, True),
    ("bundle only, a namesake in the directory", "bundle only", namesake, True),
    ("absent, a namesake in the directory", "absent", namesake, False),
]


# SSL_CERT_FILE naming the system's own bundle asks for nothing else than the defaults.
BUNDLE_NAMED = {"SSL_CERT_FILE": "/etc/ssl/certs/ca-certificates.crt", "SSL_CERT_DIR": None}


@pytest.mark.parametrize("env", [SYSTEM_TRUST, BUNDLE_NAMED], ids=["defaults", "SSL_CERT_FILE=bundle"])
@pytest.mark.parametrize("name,way,before,trusted", CASES, ids=[c[0] for c in CASES])
def test_system_trust_store(lab, zelk, store, tmp_path, name, way, before, trusted, env):
    if before:
        before(store, lab, tmp_path)
    store.add(lab.ca_file, way)
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/242855/1", env=env)
    records = lab.requests_since(mark)
    if trusted:
        assert result.status == 0, result
        assert result.err == b"", result
        assert json.loads(result.out)["result"]["body"] == json.loads(DETAILS)
        (record,) = records
        assert record["host"] == ORIGIN_HOST
        assert record["request"] == f"GET {BASE}/meta/242855/1 HTTP/2.0"
    else:
        assert result.status == 1, result
        assert result.out == b""
        assert REFUSED.fullmatch(result.err), result
        assert records == []


FILE_CASES = [
    # (case, how the lab's CA is added to the system store, whether zelk trusts the server)
    ("CA in the bundle only", "bundle only", False),
    ("CA in the directory only", "directory only", True),
]


@pytest.mark.parametrize("name,way,trusted", FILE_CASES, ids=[c[0] for c in FILE_CASES])
def test_ssl_cert_file_replaces_the_bundle_only(lab, zelk, store, name, way, trusted):
    # SSL_CERT_FILE names a file without the lab's CA: it takes the bundle's place, and
    # the system directory is still looked in.
    store.add(lab.ca_file, way)
    mark = lab.mark()
    result = zelk("read", "details", "-p", "/242855/1",
                  env={"SSL_CERT_FILE": str(system_certificate(store).resolve())})
    assert (result.status, len(lab.requests_since(mark))) == ((0, 1) if trusted else (1, 0)), result
