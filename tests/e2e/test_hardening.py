"""The exit-status promise under hostile conditions: memory running out, special files
where regular files are expected, a file-size limit, and large numbers from
configuration files. Each run ends with status 0 and one envelope, or status 1 and a
message; never an abort, a signal or a hang."""
import functools
import json
import os
import resource
import socket
import subprocess
import zlib

import pytest

from conftest import WRAPPER, ZELK, Result
from service import Answer, Precompressed, fatal_message, json_answer

BASE = "/leet/search"
DETAILS = ("read", "details", "-p", "/1/2")
MiB = 1 << 20

# ASan reserves terabytes of address space for its shadow memory, and qemu-user reserves
# the guest's whole address space up front: neither runs under an address-space limit.
# scripts/test.sh sets ZELK_SANITIZED for the sanitizer build's run of this suite.
no_address_space_limit = pytest.mark.skipif(
    os.environ.get("ZELK_SANITIZED") == "1" or bool(WRAPPER),
    reason="address-space limits do not apply to a sanitized or emulated binary")


def run_limited(*args, home, env=None, limits=(), stdout=subprocess.PIPE, timeout=120):
    """Runs zelk with resource limits ((resource, bytes) pairs) set in the child."""
    def apply_limits():
        for which, value in limits:
            resource.setrlimit(which, (value, value))
    e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": str(home)}
    e.update(env or {})
    proc = subprocess.run(WRAPPER + [str(ZELK), *args], env=e, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=timeout, preexec_fn=apply_limits)
    return Result(proc)


def address_space(mib):
    return ((resource.RLIMIT_AS, mib * MiB),)


@functools.lru_cache(maxsize=None)
def gzip_of_repeated(head, piece, count, tail):
    """The gzip stream of head + piece * count + tail, made without holding the whole text."""
    compressor = zlib.compressobj(6, zlib.DEFLATED, 31)
    parts = [compressor.compress(head)]
    block = piece * max(1, MiB // len(piece))
    whole, rest = divmod(count * len(piece), len(block))
    parts += [compressor.compress(block) for _ in range(whole)]
    parts.append(compressor.compress(piece * (rest // len(piece))))
    parts.append(compressor.compress(tail))
    parts.append(compressor.flush())
    return b"".join(parts)


# --- running out of memory -------------------------------------------------------------

# About 1 GiB of JSON (a long array of zeros), about 1 MB on the wire.
ZEROS = (b"[", b"0,", 512 * MiB, b"0]")
# A 200 MB text of "<", which the envelope writes six times as long (\u003c).
ESCAPED = (b'{"a":"', b"<", 200 * MiB, b'"}')


@no_address_space_limit
@pytest.mark.parametrize("body,limit,message", [
    # The decoded tree of a 1 GiB answer does not fit beside its text.
    (ZEROS, 2600, "response failed (read): out of memory"),
    # The answer's text itself does not fit.
    (ZEROS, 600, "response failed (read): out of memory"),
], ids=["decoding", "reading"])
def test_running_out_of_memory_is_a_fatal_line(service, home, body, limit, message):
    service.answer(Precompressed(gzip=True, body=gzip_of_repeated(*body)))
    result = run_limited(*DETAILS, home=home, env=service.env(), limits=address_space(limit))
    assert (result.status, result.out, fatal_message(result.err)) == (1, b"", message), result


@no_address_space_limit
def test_an_envelope_larger_than_the_memory_left_is_written_whole(service, home, tmp_path):
    # The answer decodes; its 1.2 GB envelope goes out as it is encoded, in
    # an address space where it could not be held whole.
    service.answer(Precompressed(gzip=True, body=gzip_of_repeated(*ESCAPED)))
    out = tmp_path / "envelope"
    with open(out, "wb") as stdout:
        result = run_limited(*DETAILS, home=home, env=service.env(), limits=address_space(1000), stdout=stdout)
    assert (result.status, result.err) == (0, b""), result
    head = b'{"command":{"options":{"remote-path":"/1/2"},"query":["read","details"]},"result":{"body":{"a":"'
    tail = b'"},"status":"done"}}\n'
    block = 65536 * b"\\u003c"  # 200 MiB of "<" are 3200 such blocks
    assert out.stat().st_size == len(head) + 3200 * len(block) + len(tail)
    with open(out, "rb") as written:
        assert written.read(len(head)) == head
        for _ in range(3200):
            assert written.read(len(block)) == block
        assert written.read() == tail
    out.unlink()


def big_config(fmt):
    """A valid configuration file of almost 16 MiB in `fmt` that sets aql-filter, and
    whose long list takes far more room decoded than as text."""
    zeros = "0," * (8 * MiB - 64)
    if fmt == "yaml":
        return f"aql-filter: fromfile\nbig: [{zeros}0]\n"
    if fmt == "json":
        return f'{{"aql-filter": "fromfile", "big": [{zeros}0]}}'
    return f'aql-filter = "fromfile"\nbig = [{zeros}0]\n'  # toml


@pytest.mark.parametrize("fmt", ["yaml", "json", "toml"])
def test_configuration_file_that_cannot_be_held_has_no_values(service, home, tmp_path, fmt):
    if fmt == "yaml":
        path, words = home / ".zelk.yaml", ()
    else:
        path = tmp_path / f"big.{fmt}"
        words = ("--config", str(path))
    path.write_text(big_config(fmt))
    assert path.stat().st_size < 16 * MiB
    env = service.env()
    service.answer(json_answer("[]"))
    # Without a limit the file is read (and is therefore valid).
    result = run_limited(*words, "run", "filter", home=home, env=env)
    assert result.status == 0, result
    assert json.loads(result.out)["command"]["options"] == {"aql-filter": "fromfile"}
    if os.environ.get("ZELK_SANITIZED") == "1" or WRAPPER:
        return  # no address-space limit there (see above)
    # Under a small limit it is a file with no values.
    result = run_limited(*words, "run", "filter", home=home, env=env, limits=address_space(200))
    assert result.status == 1 and result.out == b"", result
    assert result.err.startswith(b"Error: 'aql-filter' flag value required.\nUsage:\n"), result
    result = run_limited(*words, "version", "cli", home=home, env=env, limits=address_space(200))
    assert (result.status, result.err) == (0, b""), result


@pytest.fixture
def cert_dir(service, tmp_path):
    """A directory holding the fake service's CA (not hashed)."""
    certs = tmp_path / "certs"
    certs.mkdir()
    (certs / "test-ca.pem").write_bytes(service.ca.pem_path.read_bytes())
    return certs


@no_address_space_limit
def test_endless_trust_root_file_is_not_read_whole(service, home, cert_dir):
    service.answer(json_answer('{"ok":1}'))
    env = service.env(SSL_CERT_FILE="/dev/zero", SSL_CERT_DIR=str(cert_dir))
    result = run_limited(*DETAILS, home=home, env=env, limits=address_space(1000), timeout=60)
    assert (result.status, result.err) == (0, b""), result
    assert b'"body":{"ok":1}' in result.out


# --- special files never hang ----------------------------------------------------------

def make_special(path, kind):
    """Makes a FIFO, a listening socket or a link to a device at `path`; the socket is returned
    so that it stays open."""
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "socket":
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.bind(str(path))
        sock.listen(1)
        return sock
    else:
        os.symlink("/dev/null", path)
    return None


SPECIAL = ["fifo", "socket", "device"]


@pytest.mark.parametrize("kind", SPECIAL)
def test_download_target_must_be_a_regular_file(service, home, tmp_path, kind):
    out = tmp_path / "out"
    out.mkdir()
    target = out / "data.bin"
    keep = make_special(target, kind)
    service.answer(Answer(headers=[("Content-Disposition", 'attachment; filename="data.bin"')], body=b"payload"))
    result = run_limited("create", "download", "-p", "/1/2", "-l", str(out), home=home, env=service.env(),
                         timeout=30)
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err) == f"save failed (create): open {target}: not a regular file", result
    assert not target.is_file()
    if keep:
        keep.close()


def test_regular_target_is_still_truncated_and_keeps_its_mode(service, home, tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    target = out / "data.bin"
    target.write_bytes(b"x" * 100)
    target.chmod(0o600)
    service.answer(Answer(headers=[("Content-Disposition", 'attachment; filename="data.bin"')], body=b"new"))
    result = run_limited("create", "download", "-p", "/1/2", "-l", str(out), home=home, env=service.env())
    assert result.status == 0, result
    assert target.read_bytes() == b"new" and target.stat().st_mode & 0o777 == 0o600


@pytest.mark.parametrize("kind", SPECIAL)
@pytest.mark.parametrize("where", ["--config", "home"])
def test_configuration_path_that_is_no_regular_file_has_no_values(service, home, tmp_path, kind, where):
    path = (tmp_path / "settings.yaml") if where == "--config" else (home / ".zelk.yaml")
    keep = make_special(path, kind)
    words = ("--config", str(path)) if where == "--config" else ()
    result = run_limited(*words, "run", "filter", home=home, env=service.env(), timeout=30)
    assert result.status == 1 and result.out == b"", result
    assert result.err.startswith(b"Error: 'aql-filter' flag value required.\nUsage:\n"), result
    if keep:
        keep.close()


@pytest.mark.parametrize("file_kind,dir_kind,works", [
    ("fifo", "ca", True),       # the file is not used; the directory is
    ("device", "ca", True),
    ("fifo", None, False),      # no usable roots at all: TLS fails, nothing hangs
    ("ca", "fifo", True),       # the directory is not used; the file is
    ("ca", "fifo-inside", True),  # a FIFO among the directory's files is skipped
])
def test_trust_root_path_that_is_no_regular_file_is_not_used(service, home, tmp_path, cert_dir,
                                                            file_kind, dir_kind, works):
    specials = tmp_path / "specials"
    specials.mkdir()
    cert_file = str(service.ca.pem_path)
    if file_kind != "ca":
        cert_file = str(specials / "roots.pem")
        make_special(specials / "roots.pem", file_kind)
    env = {"SSL_CERT_FILE": cert_file}
    if dir_kind == "ca":
        env["SSL_CERT_DIR"] = str(cert_dir)
    elif dir_kind == "fifo":
        os.mkfifo(specials / "certs")
        env["SSL_CERT_DIR"] = str(specials / "certs")
    elif dir_kind == "fifo-inside":
        os.mkfifo(cert_dir / "0a1b2c3d.0")
        env["SSL_CERT_DIR"] = str(cert_dir)
    service.answer(json_answer('{"ok":1}'))
    result = run_limited(*DETAILS, home=home, env=service.env(**env), timeout=30)
    if works:
        assert (result.status, result.err) == (0, b""), result
        assert b'"body":{"ok":1}' in result.out
    else:
        assert result.status == 1 and result.out == b"", result
        assert fatal_message(result.err).startswith("request failed (create): "), result


# --- file-size limit -------------------------------------------------------------------

def test_file_size_limit_fails_the_write_and_keeps_the_part(service, home, tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    target = out / "data.bin"
    service.answer(Answer(headers=[("Content-Disposition", 'attachment; filename="data.bin"')],
                          body=b"z" * 100_000))
    result = run_limited("create", "download", "-p", "/1/2", "-l", str(out), home=home, env=service.env(),
                         limits=((resource.RLIMIT_FSIZE, 4096),))
    assert (result.status, result.out) == (1, b""), result
    assert fatal_message(result.err) == f"save failed (write): write {target}: file too large", result
    assert target.read_bytes() == b"z" * 4096


def test_file_size_limit_on_standard_output_is_ignored(home, tmp_path):
    sink = tmp_path / "stdout"
    with open(sink, "wb") as stdout:
        result = run_limited("version", "cli", home=home, stdout=stdout,
                             limits=((resource.RLIMIT_FSIZE, 10),))
    assert (result.status, result.err) == (0, b""), result
    assert sink.read_bytes() == b'{"command"'


# --- large numbers from configuration files --------------------------------------------

NUMBERS = [
    ("1e23", "100000000000000000000000"),
    ("1.5e300", "15" + "0" * 299),
    ("123456789012345678901234567890", "123456789012345680000000000000"),
    ("1.5", "1.5"),
    ("1e3", "1000"),
    ("1e-7", "0.0000001"),
    ("1e-400", "0"),
    ("-1e-400", "-0"),
]
FORMATS = {
    "home yaml": (".zelk.yaml", "aql-filter: {}\n"),
    "json": ("settings.json", '{{"aql-filter": {}}}'),
    "toml": ("settings.toml", "aql-filter = {}\n"),
    "hcl": ("settings.hcl", "aql-filter = {}\n"),
}


@pytest.mark.parametrize("fmt", FORMATS)
@pytest.mark.parametrize("written,text", NUMBERS, ids=[written for written, _ in NUMBERS])
def test_numbers_from_configuration_files_have_their_shortest_plain_form(service, home, tmp_path, fmt,
                                                                         written, text):
    if fmt == "toml" and "." not in written and "e" not in written:
        pytest.skip("TOML refuses integers beyond 64 bits")
    name, template = FORMATS[fmt]
    path = (home if fmt == "home yaml" else tmp_path) / name
    path.write_text(template.format(written))
    words = () if fmt == "home yaml" else ("--config", str(path))
    service.answer(json_answer("[]"))
    result = run_limited(*words, "run", "filter", home=home, env=service.env())
    assert (result.status, result.err) == (0, b""), result
    assert json.loads(result.out)["command"]["options"] == {"aql-filter": text}


# The JSON reader takes 10,000 levels of arrays and objects: the answer at that depth, and one
# past it (which decodes to nothing), with a 128 KiB stack (a sanitized binary keeps its own).
@pytest.mark.parametrize("levels,decoded", [(10000, True), (10001, False)], ids=["at-limit", "past-limit"])
def test_deep_answers_are_read_or_dropped_with_a_small_stack(service, home, levels, decoded):
    service.answer(json_answer('{"a":' + "[" * (levels - 1) + "]" * (levels - 1) + "}"))
    small = os.environ.get("ZELK_SANITIZED") != "1" and not WRAPPER
    result = run_limited(*DETAILS, home=home, env=service.env(),
                         limits=((resource.RLIMIT_STACK, 128 << 10),) if small else ())
    assert (result.status, result.err) == (0, b""), result
    body = b'{"a":' + b"[" * (levels - 1) + b"]" * (levels - 1) + b"}" if decoded else b"{}"
    assert result.out == (b'{"command":{"options":{"remote-path":"/1/2"},"query":["read","details"]},'
                          b'"result":{"body":' + body + b',"status":"done"}}\n')
