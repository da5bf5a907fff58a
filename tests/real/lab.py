"""Real servers for the end-to-end stage: nginx as the service, squid and tinyproxy as
proxies, each started from its own configuration in a temporary directory and stopped
through its own pid file. A throwaway CA signs one certificate for every host name.

Meant to run inside private mount and network namespaces (see run.sh): /etc/hosts is
then a file of ours, bind-mounted, so the service's own host name leads to a loopback
listener, and the servers may take the usual ports on loopback addresses.

Loopback listeners:
    127.0.0.1:443  nginx, TLS 1.2/1.3, HTTP/2 and HTTP/1.1 by ALPN (default)
    127.0.0.2:443  nginx, TLS 1.2/1.3, HTTP/1.1 only
    127.0.0.3:443  nginx, TLS 1.2 only, HTTP/2 and HTTP/1.1
    127.0.0.12:443 nginx, TLS 1.2/1.3, HTTP/1.1 only, takes request heads up to 256 KiB
    (127.0.0.4-11 belong to the lab of dynamic answers, dynamic.py)
    127.0.0.1:80   nginx, plain HTTP (target of an https to http redirect)
    127.0.0.1:3128 squid
    127.0.0.1:8888 tinyproxy, open
    127.0.0.1:8889 tinyproxy, with a user name and password

TrustStore stands in for the system's trust store (/etc/ssl/certs) with a private
copy, to which the lab's CA can be added the ways people add a CA of their own.
"""
import datetime
import os
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

ORIGIN_HOST = "api.ulvenor.online"
SECOND_HOST = "files.ulvenor.online"
PLAIN_HOST = "plain.ulvenor.online"
HOSTS = (ORIGIN_HOST, SECOND_HOST, PLAIN_HOST)
BASE = "/leet/search"

H2_ADDRESS = "127.0.0.1"
H1_ADDRESS = "127.0.0.2"
TLS12_ADDRESS = "127.0.0.3"
LARGE_HEAD_ADDRESS = "127.0.0.12"

SQUID_PORT = 3128
TINYPROXY_PORT = 8888
AUTH_PROXY_PORT = 8889
PROXY_USER = "pipeline"
PROXY_PASSWORD = "s3cret-Proxy-Word"

DOWNLOAD_NAME = "item-242855-1.bin"
DOWNLOAD_MIB = 40
# What the listener for large heads answers to any path under {BASE}/meta/1/.
LONG_PATH_DETAILS = b'{"longPath":true}'
DETAILS = b'{"itemId":242855,"categoryId":1,"name":"real item","tags":["' + b"x" * 400 + b'"]}'
LONGEST_CHAIN = 10

# What nginx writes for each request: one tab-separated line.
LOG_FIELDS = ("server_addr", "server_port", "host", "ssl_protocol", "ssl_alpn_protocol",
              "server_protocol", "request", "status", "http_user_agent", "http_accept",
              "http_accept_encoding", "http_referer", "http_via", "http_proxy_connection",
              "sent_http_content_encoding", "body_bytes_sent", "request_length")


class Authority:
    """A throwaway CA and one server certificate for all the lab's host names."""

    def __init__(self, directory):
        now = datetime.datetime.now(datetime.timezone.utc)
        key = ec.generate_private_key(ec.SECP256R1())
        name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "zelk real-server lab CA")])
        ca = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
              .public_key(key.public_key()).serial_number(x509.random_serial_number())
              .not_valid_before(now - datetime.timedelta(days=1))
              .not_valid_after(now + datetime.timedelta(days=7))
              .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
              .sign(key, hashes.SHA256()))
        leaf_key = ec.generate_private_key(ec.SECP256R1())
        leaf = (x509.CertificateBuilder()
                .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, ORIGIN_HOST)]))
                .issuer_name(name).public_key(leaf_key.public_key())
                .serial_number(x509.random_serial_number())
                .not_valid_before(now - datetime.timedelta(days=1))
                .not_valid_after(now + datetime.timedelta(days=7))
                .add_extension(x509.SubjectAlternativeName([x509.DNSName(h) for h in HOSTS]),
                               critical=False)
                .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
                .sign(key, hashes.SHA256()))
        self.leaf = leaf
        pem = serialization.Encoding.PEM
        self.ca_file = directory / "ca.pem"
        self.cert_file = directory / "server.crt"
        self.key_file = directory / "server.key"
        self.ca_file.write_bytes(ca.public_bytes(pem))
        self.cert_file.write_bytes(leaf.public_bytes(pem))
        self.key_file.write_bytes(leaf_key.private_bytes(pem, serialization.PrivateFormat.PKCS8,
                                                         serialization.NoEncryption()))


class Hosts:
    """The name table that /etc/hosts shows inside the namespace (rewritten in place,
    so that the bind mount keeps showing it)."""

    def __init__(self, path):
        self.path = Path(path)
        self.point(H2_ADDRESS)

    def point(self, origin_address):
        """Lets the service's host name lead to one of the TLS listeners."""
        lines = ["127.0.0.1 localhost", f"{origin_address} {ORIGIN_HOST}",
                 f"{H2_ADDRESS} {SECOND_HOST} {PLAIN_HOST}"]
        with open(self.path, "w") as out:  # same inode: never replace the file
            out.write("\n".join(lines) + "\n")


def nginx_config(d, logs, authority):
    """Configuration of the service: static answers, a download, redirect chains."""
    log_format = "\\t".join("$" + f for f in LOG_FIELDS)
    hops = []
    for n in range(1, LONGEST_CHAIN + 1):
        # Alternate the forms of Location: a relative reference, an absolute path, a full URL.
        target = [f"{n - 1}", f"{BASE}/meta/hops/{n - 1}",
                  f"https://{ORIGIN_HOST}{BASE}/meta/hops/{n - 1}"][n % 3]
        hops.append(f"location = {BASE}/meta/hops/{n} {{ return 302 \"{target}\"; }}")
    tls = f"""
        ssl_certificate {authority.cert_file};
        ssl_certificate_key {authority.key_file};
        root {d}/www;
        default_type application/json;
        location {BASE}/zip/ {{
            default_type application/octet-stream;
            add_header Content-Disposition 'attachment; filename="{DOWNLOAD_NAME}"';
        }}
        location = {BASE}/meta/away/1 {{ return 302 https://{SECOND_HOST}{BASE}/meta/242855/1; }}
        location = {BASE}/meta/plain/1 {{ return 301 http://{PLAIN_HOST}{BASE}/meta/242855/1; }}
        location = {BASE}/meta/up/1 {{ return 302 ../242855/1; }}
        {chr(10).join(hops)}
    """
    user = "user root;" if os.geteuid() == 0 else ""
    return f"""
{user}
worker_processes 1;
pid {logs}/nginx.pid;
error_log {logs}/nginx-error.log info;
events {{ worker_connections 64; }}
http {{
    access_log off;
    client_body_temp_path {d}/tmp/body;
    proxy_temp_path {d}/tmp/proxy;
    fastcgi_temp_path {d}/tmp/fastcgi;
    uwsgi_temp_path {d}/tmp/uwsgi;
    scgi_temp_path {d}/tmp/scgi;
    log_format lab '{log_format}';
    absolute_redirect off;
    gzip on;
    gzip_min_length 1;
    gzip_types application/json;
    gzip_proxied any;
    sendfile on;
    server {{
        listen {H2_ADDRESS}:443 ssl http2 default_server;
        server_name {ORIGIN_HOST};
        ssl_protocols TLSv1.2 TLSv1.3;
        access_log {logs}/nginx-access.log lab;
        {tls}
    }}
    server {{
        listen {H2_ADDRESS}:443 ssl http2;
        server_name {SECOND_HOST};
        access_log {logs}/nginx-access.log lab;
        {tls}
    }}
    server {{
        listen {H1_ADDRESS}:443 ssl default_server;
        server_name {ORIGIN_HOST};
        ssl_protocols TLSv1.2 TLSv1.3;
        access_log {logs}/nginx-access.log lab;
        # A request it refuses before reading it all (414 for a request line longer
        # than its 8 KiB header buffers) is otherwise closed with the rest of the
        # request unread, and the kernel answers that with a reset that reaches a
        # client still sending: whether the client gets to read the answer is then
        # a race. Here nginx reads and drops the rest after answering.
        lingering_close always;
        {tls}
    }}
    server {{
        listen {LARGE_HEAD_ADDRESS}:443 ssl default_server;
        server_name {ORIGIN_HOST};
        ssl_protocols TLSv1.2 TLSv1.3;
        access_log {logs}/nginx-access.log lab;
        large_client_header_buffers 4 256k;
        location ^~ {BASE}/meta/1/ {{ return 200 '{LONG_PATH_DETAILS.decode()}'; }}
        {tls}
    }}
    server {{
        listen {TLS12_ADDRESS}:443 ssl http2 default_server;
        server_name {ORIGIN_HOST};
        ssl_protocols TLSv1.2;
        access_log {logs}/nginx-access.log lab;
        {tls}
    }}
    server {{
        listen {H2_ADDRESS}:80 default_server;
        server_name {PLAIN_HOST};
        root {d}/www;
        default_type application/json;
        access_log {logs}/nginx-access.log lab;
    }}
}}
"""


def squid_config(d, hosts):
    """Configuration of an open squid that resolves names from our table."""
    return f"""
http_port 127.0.0.1:{SQUID_PORT}
pid_filename {d}/squid.pid
access_log stdio:{d}/squid-access.log
cache_log {d}/squid-cache.log
cache_store_log none
cache deny all
coredump_dir {d}
hosts_file {hosts.path}
dns_nameservers 127.0.0.1
shutdown_lifetime 0 seconds
pinger_enable off
acl SSL_ports port 443
acl Safe_ports port 80 443
acl CONNECT method CONNECT
http_access deny !Safe_ports
http_access deny CONNECT !SSL_ports
http_access allow localhost
http_access deny all
"""


def tinyproxy_config(d, name, port, auth):
    """Configuration of a tinyproxy, optionally asking for a user name and password."""
    lines = [f"Port {port}", "Listen 127.0.0.1", "Timeout 120", f'PidFile "{d}/{name}.pid"',
             f'LogFile "{d}/{name}.log"', "LogLevel Info", "MaxClients 20", "Allow 127.0.0.1",
             "ConnectPort 443", "DisableViaHeader No"]
    if os.geteuid() == 0:
        lines += ["User nobody", "Group nogroup"]
    if auth:
        lines.append(f"BasicAuth {PROXY_USER} {PROXY_PASSWORD}")
    return "\n".join(lines) + "\n"


class Server:
    """One server started from its own configuration and stopped through its pid file."""

    def __init__(self, name, start, pid_file, stop=None):
        self.name = name
        self.pid_file = Path(pid_file)
        self.stop_command = stop
        subprocess.run(start, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wait_for(lambda: self.pid() is not None, f"{name} did not write {self.pid_file}")

    def pid(self):
        try:
            return int(self.pid_file.read_text().split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def stop(self):
        pid = self.pid()
        if pid is None:
            return
        if self.stop_command:
            subprocess.run(self.stop_command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                return
        try:
            wait_for(lambda: not alive(pid), f"{self.name} (pid {pid}) did not stop", seconds=10)
        except TimeoutError:
            os.kill(pid, signal.SIGKILL)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie of ours counts as gone.
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def wait_for(ready, message, seconds=20):
    deadline = time.monotonic() + seconds
    while not ready():
        if time.monotonic() > deadline:
            raise TimeoutError(message)
        time.sleep(0.02)


def port_open(port, address="127.0.0.1"):
    try:
        socket.create_connection((address, port), timeout=1).close()
        return True
    except OSError:
        return False


class Lab:
    """Every server of the stage, with the files they serve and log into."""

    def __init__(self, d, download_mib=DOWNLOAD_MIB, proxies=True):
        """Starts nginx, and the proxies unless told not to, in directory `d`; the
        download at /zip/242855/1 has `download_mib` MiB."""
        self.d = Path(d)
        self.download_mib = download_mib
        self.proxies = proxies
        # Workers of the servers drop to an unprivileged user: they must reach these files.
        self.d.chmod(0o755)
        for sub in ("www", "tmp", "logs"):
            (self.d / sub).mkdir()
        (self.d / "logs").chmod(0o777)
        self.hosts = Hosts(os.environ.get("ZELK_REAL_HOSTS", self.d / "hosts"))
        self.authority = Authority(self.d)
        self.ca_file = self.authority.ca_file
        self._write_answers()
        self.servers = []
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _write_answers(self):
        www = self.d / "www" / BASE.strip("/")
        for path, body in (("meta/242855/1", DETAILS), ("meta/hops/0", b'{"hops":"done"}'),
                           ("entries/242855/1", b'{"files":[{"fileId":0,"name":"demo.bin"}]}')):
            (www / path).parent.mkdir(parents=True, exist_ok=True)
            (www / path).write_bytes(body)
        self.www = www
        download = www / "zip" / "242855" / "1"
        download.parent.mkdir(parents=True)
        with open(download, "wb") as out:
            for _ in range(self.download_mib):
                out.write(os.urandom(1024 * 1024))
        self.download = download

    def _start(self):
        d, logs = self.d, self.d / "logs"
        conf = d / "nginx.conf"
        conf.write_text(nginx_config(d, logs, self.authority))
        self.servers.append(Server("nginx", ["nginx", "-c", str(conf), "-e", str(logs / "nginx-error.log")],
                                   logs / "nginx.pid", ["nginx", "-c", str(conf), "-s", "quit"]))
        if not self.proxies:
            wait_for(lambda: port_open(443), "nginx does not listen on 127.0.0.1:443")
            return
        conf = d / "squid.conf"
        conf.write_text(squid_config(logs, self.hosts))
        self.servers.append(Server("squid", ["squid", "-f", str(conf)], logs / "squid.pid",
                                   ["squid", "-f", str(conf), "-k", "shutdown"]))
        for name, port, auth in (("tinyproxy", TINYPROXY_PORT, False), ("tinyproxy-auth", AUTH_PROXY_PORT, True)):
            conf = d / f"{name}.conf"
            conf.write_text(tinyproxy_config(logs, name, port, auth))
            self.servers.append(Server(name, ["tinyproxy", "-c", str(conf)], logs / f"{name}.pid"))
        for port in (443, 80, SQUID_PORT, TINYPROXY_PORT, AUTH_PROXY_PORT):
            wait_for(lambda: port_open(port), f"nothing listens on 127.0.0.1:{port}")

    def stop(self):
        for server in reversed(self.servers):
            server.stop()
        self.servers = []

    # Evidence -------------------------------------------------------------

    def log(self, name):
        path = self.d / "logs" / name
        return path.read_text(errors="replace") if path.exists() else ""

    def mark(self):
        """Positions in every log, so a test reads only what it caused."""
        return {name: len(self.log(name)) for name in
                ("nginx-access.log", "squid-access.log", "tinyproxy.log", "tinyproxy-auth.log")}

    def since(self, mark, name):
        return self.log(name)[mark[name]:]

    def requests_since(self, mark):
        """nginx's records of the requests since `mark`, as dicts of LOG_FIELDS."""
        records = []
        for line in self.since(mark, "nginx-access.log").splitlines():
            values = line.split("\t")
            assert len(values) == len(LOG_FIELDS), line
            records.append(dict(zip(LOG_FIELDS, values)))
        return records


SYSTEM_CERTS = Path("/etc/ssl/certs")
BUNDLE_NAME = "ca-certificates.crt"


class TrustStore:
    """A private copy of the system's trust store, shown at /etc/ssl/certs (bind-mounted,
    inside the namespace) for as long as the `with` block lasts. Holds what the system's
    holds: the bundle ca-certificates.crt and the certificates under their hash names.

    Ways to add a CA (`add`):
        installed       a file in the directory, a hash link to it, and the bundle
                        (what update-ca-certificates does)
        bundle only     appended to the bundle alone (as often done by hand in images)
        directory only  a file and its hash link, the bundle untouched
        absent          nowhere
    """

    WAYS = ("installed", "bundle only", "directory only", "absent")

    def __init__(self, directory):
        self.path = Path(directory) / "certs"
        # Symbolic links are kept as links: most point at the packaged certificates.
        subprocess.run(["cp", "-a", str(SYSTEM_CERTS), str(self.path)], check=True)
        self.bundle = self.path / BUNDLE_NAME
        if self.bundle.is_symlink():
            # Appending must never write through a link into the system's own file.
            target = self.bundle.resolve()
            self.bundle.unlink()
            shutil.copyfile(target, self.bundle)
        self.mounted = False

    def __enter__(self):
        subprocess.run(["mount", "--bind", str(self.path), str(SYSTEM_CERTS)], check=True)
        self.mounted = True
        return self

    def __exit__(self, *exc):
        if self.mounted:
            subprocess.run(["umount", str(SYSTEM_CERTS)], check=True)
            self.mounted = False

    def add(self, ca_file, way):
        """Adds the certificate(s) of PEM file `ca_file` in one of WAYS."""
        if way not in self.WAYS:
            raise ValueError(f"unknown way to add a CA: {way!r}")
        if way in ("installed", "directory only"):
            self.add_to_directory(ca_file)
        if way in ("installed", "bundle only"):
            self.add_to_bundle(ca_file)

    def add_to_bundle(self, ca_file):
        pem = Path(ca_file).read_bytes()
        with open(self.bundle, "ab") as out:
            out.write(pem if pem.endswith(b"\n") else pem + b"\n")

    def add_to_directory(self, ca_file, name=None):
        """Copies `ca_file` into the directory and links the next free HASH.N to it;
        the link's path."""
        ca_file = Path(ca_file)
        target = self.path / (name or f"zelk-lab-{ca_file.stem}.pem")
        if target.exists() or target.is_symlink():
            raise FileExistsError(target)
        shutil.copyfile(ca_file, target)
        return self.link(target.name, subject_hash(ca_file))

    def link(self, name, hash_name):
        """Links the next free `hash_name`.N to file `name` of the directory."""
        n = 0
        while (self.path / f"{hash_name}.{n}").is_symlink() or (self.path / f"{hash_name}.{n}").exists():
            n += 1
        link = self.path / f"{hash_name}.{n}"
        link.symlink_to(name)  # relative, as the system's own links
        return link


def subject_hash(pem_file):
    """The name OpenSSL looks a certificate's subject up by in a hashed directory."""
    return subprocess.run(["openssl", "x509", "-subject_hash", "-noout", "-in", str(pem_file)],
                          check=True, capture_output=True, text=True).stdout.strip()
