"""A scripted fake of the Ulvenor service for end-to-end tests.

The unmodified zelk binary reaches it through a loopback CONNECT proxy given by
HTTPS_PROXY; the proxy ends the tunnel itself with a certificate for the
requested host, signed by a throwaway CA that SSL_CERT_FILE names. Every
request's raw request line and header lines are recorded in order, and each
is answered from a script: any status, fields and body, gzip or damaged gzip,
redirect chains, a connection closed mid-body. A plain-HTTP listener and a
direct TLS listener on 127.0.0.1 serve loopback redirect targets.

Only loopback addresses are used. Run as a program, it serves demonstration
answers until interrupted and prints the environment to give zelk:

    python3 tests/e2e/service.py
"""
import datetime
import gzip as gziplib
import ipaddress
import re
import secrets
import socket
import ssl
import sys
import tempfile
import threading
import time
from collections import deque
from dataclasses import dataclass, field
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

LOOPBACK = "127.0.0.1"
IO_TIMEOUT = 30


@dataclass
class Answer:
    """One scripted answer."""
    status: int = 200
    headers: list = field(default_factory=list)  # (name, value) pairs, sent in order
    body: bytes = b""
    reason: str = ""
    gzip: bool = False          # send the body gzip-encoded with Content-Encoding: gzip
    coding: str = "gzip"        # with gzip: the coding name as written in Content-Encoding
    interim: bytes = b""        # raw interim heads (1xx status, fields, blank line) sent first
    damage: str = ""            # with gzip: "checksum", "truncate" or "garbage"
    drop_after: int = -1        # announce the whole length, close after this many body bytes
    length: bool = True         # send Content-Length (otherwise the end is the close)
    raw: bytes = None           # head and body as given instead of the above; the connection
                                # stays open unless it says "Connection: close"
    endless: bytes = b""        # with raw: then sent over and over until the client goes
    drop: bool = False          # with raw: then cut the TCP connection, without TLS close_notify
    close_after: bool = False   # end the connection with close_notify after this answer, though
                                # its head keeps the connection alive
    cuts: tuple = ()            # send the body (as on the wire) in pieces cut at these offsets,
                                # with a pause after each so that each tends to arrive alone

    def wire_body(self):
        body = self.body
        if self.gzip:
            body = bytearray(gziplib.compress(body))
            if self.damage == "checksum":
                body[-8] ^= 0xFF
            elif self.damage == "truncate":
                del body[-10:]
            elif self.damage == "garbage":
                body[10:20] = b"\xff" * 10
            body = bytes(body)
        return body


class Precompressed(Answer):
    """An answer whose body is already gzip-compressed (sent with Content-Encoding: gzip)."""

    def wire_body(self):
        return self.body


def json_answer(text, status=200):
    return Answer(status=status, headers=[("Content-Type", "application/json")], body=text.encode())


def redirect(location, status=302):
    headers = [] if location is None else [("Location", location)]
    return Answer(status=status, headers=headers, body=b"moved")


@dataclass
class Recorded:
    """One request as it arrived."""
    scheme: str             # "https" (tunnelled or direct TLS) or "http"
    authority: str          # the CONNECT target, or the listener's address
    proxy: str              # name of the proxy it came through, "" for direct
    alpn: str               # protocol chosen in the TLS handshake, "" for plain
    request_line: str
    header_lines: list

    @property
    def headers(self):
        pairs = []
        for line in self.header_lines:
            name, _, value = line.partition(":")
            pairs.append((name, value.strip()))
        return pairs

    @property
    def header_names(self):
        return [name for name, _ in self.headers]

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    @property
    def target(self):
        return self.request_line.split(" ")[1]


@dataclass
class Connect:
    proxy: str
    request_line: str
    header_lines: list


class Authority:
    """A throwaway CA that signs leaf certificates for any host or address."""

    def __init__(self, directory, name, common_name=None):
        """Writes the CA certificate to `directory`/`name`.pem. Its subject is `common_name`,
        by default `name` and a random suffix: a client matches an issuer by name before it
        checks the signature, so a leaf from another authority (another test's service, one
        still listening) must not carry this one's name."""
        self.directory = Path(directory)
        self.name = name
        self.key = ec.generate_private_key(ec.SECP256R1())
        now = datetime.datetime.now(datetime.timezone.utc)
        self.common_name = common_name or f"{name} {secrets.token_hex(8)}"
        subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, self.common_name)])
        self.cert = (
            x509.CertificateBuilder()
            .subject_name(subject).issuer_name(subject)
            .public_key(self.key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                         content_commitment=False, key_encipherment=False,
                                         data_encipherment=False, key_agreement=False,
                                         encipher_only=False, decipher_only=False), critical=True)
            .sign(self.key, hashes.SHA256())
        )
        self.pem_path = self.directory / f"{name}.pem"
        self.pem_path.write_bytes(self.cert.public_bytes(serialization.Encoding.PEM))
        self._contexts = {}
        self.leaves = {}  # host: the leaf certificate made for it
        self._lock = threading.Lock()

    def context(self, host, alpn):
        """A server TLS context with a leaf certificate for `host`."""
        key = (host, tuple(alpn))
        with self._lock:
            if key not in self._contexts:
                self._contexts[key] = self._make_context(host, alpn)
            return self._contexts[key]

    def _make_context(self, host, alpn):
        leaf_key = ec.generate_private_key(ec.SECP256R1())
        try:
            san = x509.IPAddress(ipaddress.ip_address(host))
        except ValueError:
            san = x509.DNSName(host)
        now = datetime.datetime.now(datetime.timezone.utc)
        cert = (
            x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, host)]))
            .issuer_name(self.cert.subject)
            .public_key(leaf_key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.SubjectAlternativeName([san]), critical=False)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(self.key, hashes.SHA256())
        )
        self.leaves[host] = cert
        stem = self.directory / f"{self.name}-leaf-{len(self._contexts)}"
        cert_path, key_path = stem.with_suffix(".crt"), stem.with_suffix(".key")
        cert_path.write_bytes(cert.public_bytes(serialization.Encoding.PEM))
        key_path.write_bytes(leaf_key.private_bytes(serialization.Encoding.PEM,
                                                    serialization.PrivateFormat.PKCS8,
                                                    serialization.NoEncryption()))
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(cert_path, key_path)
        context.set_alpn_protocols(list(alpn))
        return context


def _read_head(conn, pending=b""):
    """Reads up to the blank line ending a request head; None at end of stream."""
    data = pending
    while b"\r\n\r\n" not in data:
        try:
            chunk = conn.recv(65536)
        except (OSError, ssl.SSLError):
            return None, b""
        if not chunk:
            return None, b""
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return head.decode("latin-1"), rest


class Service:
    """The fake service: a CONNECT proxy that ends the tunnels, plus loopback listeners."""

    def __init__(self, directory):
        self.directory = Path(directory)
        self.ca = Authority(self.directory, "zelk-test-ca")
        self.foreign_ca = Authority(self.directory, "zelk-foreign-ca")
        self.requests = []
        self.connects = []
        self.script = deque()
        self.routes = {}
        self.default = json_answer('{"fake":"no answer scripted"}', status=404)
        self.foreign_certificate = False   # serve leaves signed by the foreign CA
        self.alpn = ["http/1.1"]
        self.http2 = None                  # serves connections on which ALPN chose HTTP/2
        self._lock = threading.Lock()
        self._listeners = []
        self._closing = False
        self.proxy_url = self.add_proxy("main")
        self.http_base = f"http://{LOOPBACK}:{self._listen(self._serve_plain)}"
        self.https_base = f"https://{LOOPBACK}:{self._listen(self._serve_tls)}"

    # --- scripting -----------------------------------------------------------------------

    def answer(self, *answers):
        """Queues answers for the next requests, in order."""
        with self._lock:
            self.script.extend(answers)

    def route(self, path, answer):
        """Answers every request whose target (path and query) is `path`."""
        with self._lock:
            self.routes[path] = answer

    def env(self, **extra):
        """Environment for zelk: the proxy and the CA."""
        values = {"HTTPS_PROXY": self.proxy_url, "SSL_CERT_FILE": str(self.ca.pem_path)}
        values.update(extra)
        return values

    def add_proxy(self, name):
        """Starts another CONNECT proxy; its URL. Requests through it are marked with `name`."""
        port = self._listen(lambda conn: self._serve_proxy(conn, name))
        return f"http://{LOOPBACK}:{port}"

    @property
    def paths(self):
        return [r.target for r in self.requests]

    @property
    def origin(self):
        """The origin zelk asked the proxy for, as "https://host[:port]"."""
        target = self.connects[0].request_line.split(" ")[1]
        return "https://" + (target[:-4] if target.endswith(":443") else target)

    # --- plumbing ------------------------------------------------------------------------

    def _listen(self, handler):
        listener = socket.create_server((LOOPBACK, 0))
        self._listeners.append(listener)
        threading.Thread(target=self._accept, args=(listener, handler), daemon=True).start()
        return listener.getsockname()[1]

    def _accept(self, listener, handler):
        while not self._closing:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            if self._closing:  # a connection that raced close(): serve nothing
                conn.close()
                return
            conn.settimeout(IO_TIMEOUT)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=self._guarded, args=(handler, conn), daemon=True).start()

    @staticmethod
    def _guarded(handler, conn):
        try:
            handler(conn)
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def close(self):
        """Stops listening. A thread blocked in accept() keeps a merely closed socket
        listening (and this service answering); shutting it down wakes the thread."""
        self._closing = True
        for listener in self._listeners:
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()

    def _authority(self):
        return self.foreign_ca if self.foreign_certificate else self.ca

    def _serve_plain(self, conn):
        self._serve_http(conn, "http", f"{LOOPBACK}:{conn.getsockname()[1]}", "", "")

    def _serve_tls(self, conn):
        authority = f"{LOOPBACK}:{conn.getsockname()[1]}"
        tls = self._authority().context(LOOPBACK, self.alpn).wrap_socket(conn, server_side=True)
        self._serve_http(tls, "https", authority, "", tls.selected_alpn_protocol() or "")

    def _serve_proxy(self, conn, name):
        head, rest = _read_head(conn)
        if head is None:
            return
        lines = head.split("\r\n")
        if not lines[0].startswith("CONNECT "):
            # An http address through the proxy: absolute-form request.
            self._serve_http(conn, "http", "", name, "", first=(head, rest))
            return
        target = lines[0].split(" ")[1]
        with self._lock:
            self.connects.append(Connect(name, lines[0], lines[1:]))
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        host = target.rsplit(":", 1)[0].strip("[]")
        tls = self._authority().context(host, self.alpn).wrap_socket(conn, server_side=True)
        self._serve_http(tls, "https", target, name, tls.selected_alpn_protocol() or "")

    def _next_answer(self, record):
        with self._lock:
            if self.script:
                return self.script.popleft()
            path = record.target
            if path.startswith("http://"):
                path = "/" + path.split("/", 3)[3] if path.count("/") >= 3 else "/"
            return self.routes.get(path, self.default)

    def _serve_http(self, conn, scheme, authority, proxy, alpn, first=None):
        if alpn == "h2" and self.http2 is not None:
            self.http2.serve(conn)
            return
        head, rest = first if first else _read_head(conn)
        while head is not None:
            lines = head.split("\r\n")
            record = Recorded(scheme, authority, proxy, alpn, lines[0], lines[1:])
            with self._lock:
                self.requests.append(record)
            if alpn == "h2":
                return  # ALPN chose HTTP/2, which this fake does not speak
            if not self._send(conn, self._next_answer(record)):
                break
            head, rest = _read_head(conn, rest)
        self._close(conn)

    @staticmethod
    def _close(conn):
        """Ends a TLS connection with close_notify, the clean end of an answer that the
        connection's close delimits; nothing more once the connection was cut."""
        if isinstance(conn, ssl.SSLSocket):
            try:
                conn.unwrap()
            except (OSError, ssl.SSLError, ValueError):
                pass

    @staticmethod
    def _send(conn, answer):
        """Sends one answer; False when the connection must end."""
        if answer.raw is not None:
            conn.sendall(answer.raw)
            while answer.endless:
                conn.sendall(answer.endless)
            if answer.drop:
                conn.shutdown(socket.SHUT_RDWR)
                return False
            return b"\r\nConnection: close\r\n" not in answer.raw and not answer.close_after
        body = answer.wire_body()
        reason = answer.reason or {200: "OK", 404: "Not Found", 500: "Internal Server Error"}.get(
            answer.status, "Status")
        head = [f"HTTP/1.1 {answer.status} {reason}"]
        head += [f"{name}: {value}" for name, value in answer.headers]
        if answer.gzip:
            head.append(f"Content-Encoding: {answer.coding}")
        keep = answer.length and answer.drop_after < 0
        if answer.length:
            head.append(f"Content-Length: {len(body)}")
        if not keep:
            head.append("Connection: close")
        data = answer.interim + ("\r\n".join(head) + "\r\n\r\n").encode("latin-1")
        if answer.drop_after >= 0:
            conn.sendall(data + body[:answer.drop_after])
            # End the connection abruptly: no TLS close_notify.
            conn.shutdown(socket.SHUT_RDWR)
            return False
        for at, cut in zip((0, *answer.cuts), answer.cuts):
            conn.sendall(data + body[at:cut])
            data = b""
            time.sleep(0.02)
        conn.sendall(data + body[answer.cuts[-1] if answer.cuts else 0:])
        return keep and not answer.close_after


FATAL_LINE = re.compile(rb"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (.*)\n$", re.S)


def fatal_message(stderr):
    """The message of a fatal log line, or None when stderr is not exactly one such line."""
    match = FATAL_LINE.match(stderr)
    return match.group(1).decode() if match and stderr.count(b"\n") == 1 else None


def demo_routes(service):
    """Answers for the README's examples."""
    base = "/leet/search"
    service.route(f"{base}/meta/242855/1", json_answer('{"categoryId":1,"itemId":242855,"name":"demo item"}'))
    service.route(f"{base}/entries/242855/1", json_answer('{"files":[{"fileId":0,"name":"demo.bin"}]}'))
    service.route(f"{base}/entry/242855/1/0", json_answer('{"fileId":0,"name":"demo.bin","size":4}'))
    service.route(f"{base}/categories", json_answer('[{"id":1,"name":"Tools"}]'))
    service.route(f"{base}/compotypes", json_answer('[{"id":7,"name":"Module"}]'))
    service.route(f"{base}/aql/presets", json_answer('[{"name":"latest","query":"(age:\\"1d\\")"}]'))
    service.route(f"{base}/aql?query=%28name%3A%221337%22%29", json_answer('[{"itemId":242855,"name":"1337"}]'))
    service.route(f"{base}/zip/242855/1", Answer(
        headers=[("Content-Type", "application/zip"),
                 ("Content-Disposition", 'attachment; filename="242855-1.zip"')],
        body=b"PK\x05\x06" + b"\x00" * 18))
    service.route(f"{base}/bin/242855/1/0", Answer(
        headers=[("Content-Disposition", "attachment; filename=demo.bin")], body=b"demo"))


try:
    import pytest
except ImportError:  # run as a program without pytest installed
    pytest = None

if pytest is not None:
    @pytest.fixture
    def service(tmp_path_factory):
        """A fresh fake service for one test."""
        svc = Service(tmp_path_factory.mktemp("service"))
        yield svc
        svc.close()


def main():
    with tempfile.TemporaryDirectory() as directory:
        svc = Service(directory)
        demo_routes(svc)
        print("Fake service ready; give zelk this environment:")
        for name, value in svc.env().items():
            print(f"  export {name}={value}")
        sys.stdout.flush()
        try:
            threading.Event().wait()
        except KeyboardInterrupt:
            pass
        finally:
            svc.close()


if __name__ == "__main__":
    main()
