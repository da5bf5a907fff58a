"""The opt-in trace, ZELK_TRACE: off it changes nothing; on it tells each fact of a run on
its own prefixed line, on standard error or appended to a file, and never shows a secret,
a byte of content or a raw control character."""
import gzip
import os
import re
import shutil
import stat
import subprocess
import tempfile

import pytest

from conftest import WRAPPER, ZELK
from service import Answer, fatal_message, json_answer, redirect
from trace_facts import REUSED_TIMING, TIMING, TRACE_LINE, after, expiry_of, facts_of, head_bytes, request_facts

DETAILS = ("read", "details", "-p", "/1/2")
BASE = "/leet/search"


def undated(err):
    """Standard error without the time of a fatal line."""
    return re.sub(rb"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ", b"", err)


def same_outcome(traced, plain):
    """The traced run's status, stdout and stderr are those of the untraced run (a fatal
    line compared without its time)."""
    assert (traced.status, traced.out, undated(traced.err)) == (plain.status, plain.out, undated(plain.err))


# --- off, and values that cannot be used --------------------------------------------------

RUNS = [
    # (words, answer to script or None)
    (DETAILS, json_answer('{"a":1}')),
    (("read", "details", "-p", "no-slash"), None),
    (("read", "details"), None),
]


@pytest.mark.parametrize("value", ["", "0", "false", "FALSE"])
def test_off_changes_nothing(zelk, service, tmp_path, value):
    for words, answer in RUNS:
        outcomes = []
        for setting in (None, value):
            if answer:
                service.answer(answer)
            outcomes.append(zelk(*words, env=service.env(ZELK_TRACE=setting), cwd=tmp_path))
        same_outcome(outcomes[1], outcomes[0])
    assert os.listdir(tmp_path) == ["home"]


def unusable_values(tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    return [
        ("yes", "not 0, 1, false, true or an absolute path"),
        ("2", "not 0, 1, false, true or an absolute path"),
        ("trace.log", "not 0, 1, false, true or an absolute path"),
        (str(tmp_path / "missing" / "t.log"), f"open {tmp_path}/missing/t.log: No such file or directory"),
        (str(tmp_path), f"open {tmp_path}: is a directory"),
        (str(fifo), f"open {fifo}: not a regular file"),
        ("/dev/null", "open /dev/null: not a regular file"),
    ]


def test_unusable_values_are_reported_once_and_the_run_goes_on(zelk, service, tmp_path):
    for value, why in unusable_values(tmp_path):
        notice = f'zelk-trace: ignoring ZELK_TRACE="{value}": {why}\n'.encode()
        service.answer(json_answer('{"a":1}'), json_answer('{"a":1}'))
        plain = zelk(*DETAILS, env=service.env())
        traced = zelk(*DETAILS, env=service.env(ZELK_TRACE=value), cwd=tmp_path)
        assert (traced.status, traced.out, traced.err) == (plain.status, plain.out, notice), value
        failed = zelk("read", "details", "-p", "x", env=service.env(ZELK_TRACE=value), cwd=tmp_path)
        assert failed.status == 1
        assert failed.err.startswith(notice) and fatal_message(failed.err[len(notice):]), failed
    assert not (tmp_path / "trace.log").exists()


# --- the file form ------------------------------------------------------------------------

def test_file_form_appends_and_keeps_the_output(zelk, service, tmp_path, out):
    trace = tmp_path / "trace.log"
    runs = [
        (DETAILS, json_answer('{"a":1}')),
        (("create", "download", "-p", "/1/2", "-l", str(out)), Answer(body=b"zip")),
        (("read", "details", "-p", "no-slash"), None),
        (("read", "details"), None),
    ]
    for words, answer in runs:
        outcomes = []
        for setting in (None, str(trace)):
            if answer:
                service.answer(answer)
            outcomes.append(zelk(*words, env=service.env(ZELK_TRACE=setting)))
        same_outcome(outcomes[1], outcomes[0])
    assert stat.S_IMODE(trace.stat().st_mode) == 0o600
    facts = facts_of(trace.read_bytes())
    after(facts, "config: ", "option remote-path", "request 1: GET", "received: ",  # details
          "config: ", "option local-path", "option remote-path", "request 1: GET", f"saved: {out}/default-filename",
          "config: ", "option remote-path = \"no-slash\"",
          "config: ", "option remote-path = \"\" from default")
    # An existing file is appended to, whatever it holds, and keeps its mode.
    trace.write_bytes(b"kept\n")
    trace.chmod(0o640)
    assert zelk("version", "cli", env={"ZELK_TRACE": str(trace)}).status == 0
    content = trace.read_bytes()
    assert content.startswith(b"kept\nzelk-trace: +") and content.count(b"\n") == 2, content
    assert stat.S_IMODE(trace.stat().st_mode) == 0o640


# (descriptors closed when zelk starts, words, status)
CLOSED = [
    ((1,), DETAILS, 0),
    ((2,), ("read", "details", "-p", "no-slash"), 1),
    ((0,), DETAILS, 0),
    ((0, 1, 2), ("read", "details", "-p", "no-slash"), 1),
]


@pytest.mark.skipif(bool(WRAPPER), reason="an emulator opens files of its own before zelk starts")
@pytest.mark.parametrize("closed,words,status", CLOSED, ids=[str(c[0]) for c in CLOSED])
def test_closed_standard_descriptors_never_become_the_trace_file(service, home, tmp_path, closed, words, status):
    trace = tmp_path / "trace.log"
    service.answer(json_answer('{"a":1}'))
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": str(home),
           **service.env(ZELK_TRACE=str(trace))}

    def close_them():
        for fd in closed:
            os.close(fd)
    proc = subprocess.run(WRAPPER + [str(ZELK), *words], env=env, capture_output=True, timeout=60,
                          preexec_fn=close_them)
    assert proc.returncode == status, proc
    # Only trace lines in the file: neither the envelope nor the fatal line.
    facts = facts_of(trace.read_bytes())
    assert facts[0].startswith("config: "), facts
    # What the open descriptors get is unchanged.
    envelope = status == 0 and 1 not in closed
    assert proc.stdout.startswith(b'{"command":') == envelope and proc.stdout.count(b"\n") == envelope, proc
    fatal = status == 1 and 2 not in closed
    assert (fatal_message(proc.stderr) is not None) == fatal and (proc.stderr == b"") == (not fatal), proc


# --- a trace file in a shared directory -------------------------------------------------

NOBODY = 65534


@pytest.fixture
def shared_dir():
    """A directory like /tmp (mode 1777) that another user can reach."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        pytest.skip("planting a file as another user needs root and setpriv")
    path = tempfile.mkdtemp(prefix="zelk-shared-", dir="/tmp")
    os.chmod(path, 0o1777)
    yield path
    shutil.rmtree(path)


def as_nobody(script):
    """Runs a shell script as the user nobody, who plants files for root to trip over."""
    subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "sh", "-ec", script],
                   check=True)


# (name, what nobody plants at the trace's path, why it is refused)
PLANTED = [
    ("link to root's file", "ln -s {own} {trace}", "is a symbolic link"),
    ("dangling link", "ln -s {grown} {trace}", "is a symbolic link"),
    ("their file, 0644", "umask 022; echo planted > {trace}", "owned by another user"),
    ("their file, 0600", "umask 077; echo planted > {trace}", "owned by another user"),
    ("their FIFO", "mkfifo -m 0600 {trace}", "not a regular file"),
]


@pytest.mark.parametrize("name,plant,why", PLANTED, ids=[c[0] for c in PLANTED])
def test_planted_trace_files_are_refused(zelk, service, tmp_path, shared_dir, name, plant, why):
    own = tmp_path / "own.log"
    own.write_bytes(b"root's own\n")
    own.chmod(0o600)
    grown = tmp_path / "grown"
    trace = f"{shared_dir}/zelk.trace"
    as_nobody(plant.format(own=own, grown=grown, trace=trace))
    before = os.lstat(trace)
    service.answer(json_answer('{"a":1}'), json_answer('{"a":1}'))
    plain = zelk(*DETAILS, env=service.env())
    traced = zelk(*DETAILS, env=service.env(ZELK_TRACE=trace))
    notice = f'zelk-trace: ignoring ZELK_TRACE="{trace}": open {trace}: {why}\n'.encode()
    assert (traced.status, traced.out, traced.err) == (plain.status, plain.out, notice)
    # Nothing written anywhere: not at the path, not where a link points.
    after_run = os.lstat(trace)
    assert (after_run.st_ino, after_run.st_size, after_run.st_uid) == (before.st_ino, before.st_size, NOBODY)
    assert own.read_bytes() == b"root's own\n"
    assert not grown.exists()


def test_trace_file_of_ones_own_in_a_shared_directory(zelk, shared_dir):
    trace = f"{shared_dir}/zelk.trace"
    for run in range(2):
        assert zelk("version", "cli", env={"ZELK_TRACE": trace}).status == 0
        info = os.lstat(trace)
        assert (stat.S_IMODE(info.st_mode), info.st_uid, stat.S_ISREG(info.st_mode)) == (0o600, 0, True)
        assert len(facts_of(open(trace, "rb").read())) == run + 1
    # Made writable by others, it is no longer root's own.
    os.chmod(trace, 0o622)
    result = zelk("version", "cli", env={"ZELK_TRACE": trace})
    assert result.err == f'zelk-trace: ignoring ZELK_TRACE="{trace}": open {trace}: writable by group or others\n'.encode()


# --- what the lines tell ------------------------------------------------------------------

def test_redirect_chain_gzip_and_404(zelk, service):
    content = b'{"error":"not here","pad":"' + b"z" * 300 + b'"}'
    answers = [redirect(f"{BASE}/meta/9/9", status=301), redirect(f"{service.https_base}/direct"),
               Answer(status=404, gzip=True, body=content, headers=[("Content-Type", "application/json")])]
    service.answer(*answers)
    plain = zelk(*DETAILS, env=service.env())
    service.answer(*answers)
    traced = zelk(*DETAILS, env=service.env(ZELK_TRACE="true"))
    assert (traced.status, traced.out) == (plain.status, plain.out) == (0, plain.out)
    facts = facts_of(traced.err)
    proxy_port = service.proxy_url.rsplit(":", 1)[1]
    direct_port = service.https_base.rsplit(":", 1)[1]
    origin = service.origin
    found = after(
        facts,
        f"request 1: GET {origin}{BASE}/meta/1/2",
        f"route: through proxy {service.proxy_url} from HTTPS_PROXY",
        "> CONNECT ", "< HTTP/1.1 200",
        f"> GET {BASE}/meta/1/2 HTTP/1.1", "> Host: ", "> User-Agent: ZELK-CLI/0.1.1 linux/arm",
        "> Accept-Encoding: gzip",
        "< HTTP/1.1 301", f"< Location: {BASE}/meta/9/9",
        f"connection: 127.0.0.1 port {proxy_port} (new)",
        "tls: TLSv1.", "certificate: subject ", "received: ", "timing: lookup ",
        f"redirect: to {origin}{BASE}/meta/9/9",
        f"request 2: GET {origin}{BASE}/meta/9/9", "route: through proxy",
        f"> Referer: {origin}{BASE}/meta/1/2", "< HTTP/1.1 302",
        f"connection: 127.0.0.1 port {proxy_port} (reused)",
        f"redirect: to {service.https_base}/direct",
        f"request 3: GET {service.https_base}/direct", "route: direct (loopback host)",
        "< HTTP/1.1 404 Not Found", "< Content-Encoding: gzip",
        f"connection: 127.0.0.1 port {direct_port} (new)", "tls: ", "certificate: ",
        "received: ", "timing: ")
    tls, certificate = found[11], found[12]
    assert re.fullmatch(r"tls: TLSv1\.[23], cipher \S+, ALPN http/1\.1", tls), tls
    host = origin.split("//")[1]
    assert certificate == (f"certificate: subject CN = {host}; issuer CN = {service.ca.common_name}; "
                           f"expires {expiry_of(service.ca.leaves[host])}")
    assert found[-3] == (f"certificate: subject CN = 127.0.0.1; issuer CN = {service.ca.common_name}; "
                         f"expires {expiry_of(service.ca.leaves['127.0.0.1'])}")
    received = found[-2]
    assert re.fullmatch(r"received: \d+ head bytes, %d content bytes, %d after decoding"
                        % (len(gzip.compress(content)), len(content)), received), received
    assert TIMING.fullmatch(found[-1]), found[-1]
    assert not any(f.startswith("failed") for f in facts)
    # The reused connection: exactly these facts, no TLS session or certificate told again.
    second = request_facts(facts, 2)
    assert REUSED_TIMING.fullmatch(second[-2]), second[-2]
    assert second[:-2] + second[-1:] == [
        f"request 2: GET {origin}{BASE}/meta/9/9",
        f"route: through proxy {service.proxy_url} from HTTPS_PROXY",
        f"> GET {BASE}/meta/9/9 HTTP/1.1",
        f"> Host: {host}",
        "> User-Agent: ZELK-CLI/0.1.1 linux/arm",
        f"> Referer: {origin}{BASE}/meta/1/2",
        "> Accept-Encoding: gzip",
        "< HTTP/1.1 302 Status",
        f"< Location: {service.https_base}/direct",
        "< Content-Length: 5",
        f"connection: 127.0.0.1 port {proxy_port} (reused)",
        f"received: {head_bytes(second)} head bytes, 5 content bytes, 0 after decoding",
        f"redirect: to {service.https_base}/direct",
    ]


def test_failure_is_the_last_fact(zelk, service):
    service.answer(*[redirect(f"{BASE}/hop") for _ in range(10)])
    result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1"))
    assert result.status == 1
    fatal = result.err.rsplit(b"\n", 2)[-2] + b"\n"
    facts = facts_of(result.err[:-len(fatal)])
    assert fatal_message(fatal).endswith("stopped after 10 redirects")
    assert sum(f.startswith("redirect: ") for f in facts) == 9
    assert facts[-1] == "failed: " + fatal_message(fatal)


def test_config_and_option_sources(zelk, service, home, out, tmp_path):
    (home / ".zelk.yaml").write_text("remote-path: /1/2\nother: 1\n")
    service.answer(Answer(body=b"x"))
    result = zelk("create", "download", env=service.env(ZELK_TRACE="1", **{"LOCAL-PATH": str(out)}))
    assert result.status == 0, result
    facts = facts_of(result.err)
    assert after(facts, "config: ", "option local-path", "option remote-path") == [
        f"config: {home}/.zelk.yaml (found by the search, read as yaml): 2 top-level keys",
        f'option local-path = "{out}" from variable LOCAL-PATH',
        f'option remote-path = "/1/2" from file {home}/.zelk.yaml',
    ]
    assert facts[-1] == f"saved: {out}/default-filename"

    (tmp_path / "settings.conf").write_text("remote-path: /1/2\n")
    result = zelk("-c", "./settings.conf", "read", "models", "--remote-type=", env={"ZELK_TRACE": "1"},
                  cwd=tmp_path)
    facts = facts_of(result.err.split(b"Error: ")[0])
    assert facts == ['config: ./settings.conf (named by --config): no values: unsupported config type "conf"',
                     'option remote-type = "" from flag --remote-type']

    (home / ".zelk.yaml").unlink()
    result = zelk("version", "api", env={"ZELK_TRACE": "1"})
    assert facts_of(result.err) == [f"config: no file found in {home} (tried .zelk.json .zelk.toml .zelk.yaml "
                                    ".zelk.yml .zelk.properties .zelk.props .zelk.prop .zelk.hcl .zelk.tfvars "
                                    ".zelk.dotenv .zelk.env .zelk.ini .zelk)"]


def test_help_and_completion_are_unchanged(zelk):
    for words in (("--help",), ("read", "-h"), ("__complete", "read", "d"), ("completion", "bash")):
        plain, traced = zelk(*words), zelk(*words, env={"ZELK_TRACE": "1"})
        untraced_err = b"".join(line for line in traced.err.splitlines(keepends=True)
                                if not TRACE_LINE.fullmatch(line.rstrip(b"\n")))
        assert (traced.status, traced.out, untraced_err) == (plain.status, plain.out, plain.err), words


# --- what it never tells ------------------------------------------------------------------

SECRETS = ["proxy-user", "Pr0xy-Secret", "loc-user", "L0c-Secret", "C00kie-Secret", "Auth-Secret",
           "Content-Marker"]


def test_secrets_content_and_controls_never_appear(zelk, service, out):
    proxy = service.proxy_url.replace("http://", "http://proxy-user:Pr0xy-Secret@")
    service.answer(
        redirect(f"https://loc-user:L0c-Secret@127.0.0.1:{service.https_base.rsplit(':', 1)[1]}/direct"),
        Answer(headers=[("Set-Cookie", "id=C00kie-Secret; Path=/"), ("Authorization", "Bearer Auth-Secret"),
                        ("X-Note", "bell\x07 escape\x1b[31m"),
                        ("Content-Disposition", 'attachment; filename="c.bin"')],
               body=b"Content-Marker " * 20))
    result = zelk("create", "download", "-p", "/1/2", "-l", str(out),
                  env=service.env(ZELK_TRACE="1", HTTPS_PROXY="", https_proxy=proxy))
    assert result.status == 0, result
    assert (out / "c.bin").read_bytes() == b"Content-Marker " * 20
    for secret in SECRETS:
        assert secret.encode() not in result.err, secret
    facts = facts_of(result.err)
    after(facts,
          f"route: through proxy {service.proxy_url} from https_proxy, credentials <redacted>",
          "> Proxy-Authorization: <redacted>",
          "< Location: https://<redacted>@127.0.0.1:",
          "redirect: to https://<redacted>@127.0.0.1:",
          "request 2: GET https://<redacted>@127.0.0.1:",
          "< Set-Cookie: <redacted>", "< Authorization: <redacted>",
          "< X-Note: bell\\x07 escape\\x1b[31m")
    # The proxy did get the credentials: the trace hid them, the request did not lose them.
    assert any(line.startswith("Proxy-Authorization: Basic ") for line in service.connects[0].header_lines)
    # A proxy that cannot be reached: the failure names no credential either.
    failed = zelk(*DETAILS, env=service.env(ZELK_TRACE="1", HTTPS_PROXY="http://proxy-user:Pr0xy-Secret@127.0.0.1:1"))
    assert failed.status == 1
    assert b"Pr0xy-Secret" not in failed.err and b"proxy-user" not in failed.err, failed.err


# (field name and value as the server sends them, the line the trace shows)
ODD_CREDENTIAL_FIELDS = [
    ("Set-Cookie ", "id=Blank-Secret", "< Set-Cookie : <redacted>"),
    ("Set-Cookie2", "id=Two-Secret", "< Set-Cookie2: <redacted>"),
    ("set-cookie\t", "id=Tab-Name-Secret", "< set-cookie\\x09: <redacted>"),
    ("Cookie", "a=1\r\n\tFolded-Tab-Secret", "< Cookie: <redacted>"),
    ("X-After-Fold", "plain", "< X-After-Fold: plain"),
    ("Set-Cookie", "b=2\r\n  Folded-Space-Secret", "< Set-Cookie: <redacted>"),
]


def test_credential_fields_however_written_never_appear(zelk, service):
    service.answer(Answer(headers=[(name, value) for name, value, _ in ODD_CREDENTIAL_FIELDS],
                          body=b'{"a":1}'))
    result = zelk(*DETAILS, env=service.env(ZELK_TRACE="1"))
    assert result.status == 0, result
    for secret in ("Secret", "id=", "a=1", "b=2"):
        assert secret.encode() not in result.err, secret
    facts = facts_of(result.err)
    received = facts[facts.index("< HTTP/1.1 200 OK") + 1:facts.index("< Content-Length: 7")]
    assert received == ["< Set-Cookie : <redacted>", "< Set-Cookie2: <redacted>", "< set-cookie\\x09: <redacted>",
                        "< Cookie: <redacted>", "<  <redacted>", "< X-After-Fold: plain",
                        "< Set-Cookie: <redacted>", "<  <redacted>"]


def test_unparsable_location_shows_no_password(zelk, service):
    location = "https://bob:L0c-Secret@host:99x/a"
    service.answer(redirect(location))
    plain = zelk(*DETAILS, env=service.env())
    service.answer(redirect(location))
    traced = zelk(*DETAILS, env=service.env(ZELK_TRACE="1"))
    for result in (plain, traced):
        assert result.status == 1 and b"L0c-Secret" not in result.err, result.err
    fatal = fatal_message(plain.err)
    assert fatal == (f'request failed (create): Get "{service.origin}{BASE}/meta/1/2": failed to parse Location '
                     'header "https://bob:***@host:99x/a": invalid port ":99x" after host'), plain.err
    facts = facts_of(traced.err[:traced.err.rindex(b"\n", 0, -1) + 1])
    assert "< Location: https://<redacted>@host:99x/a" in facts, facts
    assert facts[-1] == "failed: " + fatal.replace("bob:***@", "<redacted>@")
