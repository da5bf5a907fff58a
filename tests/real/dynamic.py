"""Dynamic answers for the real-server stage: a small upstream that streams chunked JSON
(no content-length), behind a second nginx with connection set-ups of its own and
behind apache2 (mod_ssl, mod_http2, mod_proxy_http). Like lab.py, each server runs from
its own configuration in the stage's private namespaces, stopped through its pid file.

Listeners (each server of its own address; the service's host name is pointed at one):
    127.0.0.1:8081   the upstream, plain HTTP/1.1
    127.0.0.4:443    nginx, HTTP/2 and HTTP/1.1, keepalive_timeout 0
    127.0.0.5:443    nginx, HTTP/2 and HTTP/1.1, keepalive_requests 1
    127.0.0.6:443    nginx, HTTP/2 and HTTP/1.1, defaults (reloaded mid-answer)
    127.0.0.7-9:443  the same three, HTTP/1.1 only
    127.0.0.10:443   apache2, HTTP/2 and HTTP/1.1 (restarted gracefully mid-answer)
    127.0.0.11:443   apache2, HTTP/1.1 only

The upstream answers every path: one ending in /slow takes about a second, pausing
between pieces, so that a server can be reloaded while the answer streams; one ending in
/cut stops halfway and drops its connection without the last chunk, which the server in
front must not pass on as a whole answer.
"""
import json
import os
import socket
import subprocess
import threading
import time

from lab import Server, port_open, wait_for

UPSTREAM_PORT = 8081
PIECES = 64
SLOW_PAUSE = 0.015


def piece(n):
    """The n-th piece of the streamed JSON."""
    item = json.dumps({"n": n, "pad": "p" * 1000}, separators=(",", ":"))
    return ('{"items":[' if n == 0 else ",").encode() + item.encode() + (b"]}" if n == PIECES - 1 else b"")


STREAMED = b"".join(piece(n) for n in range(PIECES))
CUT_AFTER = PIECES // 2
CUT_PART = b"".join(piece(n) for n in range(CUT_AFTER))

# set-up: (its HTTP/2 address, its HTTP/1.1-only address, the directive that makes it)
NGINX_SETUPS = {
    "keepalive_timeout 0": ("127.0.0.4", "127.0.0.7", "keepalive_timeout 0;"),
    "keepalive_requests 1": ("127.0.0.5", "127.0.0.8", "keepalive_requests 1;"),
    "defaults": ("127.0.0.6", "127.0.0.9", ""),
}
APACHE_H2 = "127.0.0.10"
APACHE_H1 = "127.0.0.11"


class Upstream:
    """The plain HTTP/1.1 upstream, on threads of this process."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", UPSTREAM_PORT))
        self.closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closing:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        with conn:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                data += chunk
            path = data.split(b" ", 2)[1].decode("latin-1")
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
            for n in range(PIECES):
                if path.endswith("/cut") and n == CUT_AFTER:
                    time.sleep(0.2)  # lets the server pass on what came before
                    conn.shutdown(socket.SHUT_RDWR)
                    return
                body = piece(n)
                conn.sendall(b"%x\r\n%s\r\n" % (len(body), body))
                if path.endswith("/slow"):
                    time.sleep(SLOW_PAUSE)
            conn.sendall(b"0\r\n\r\n")

    def stop(self):
        self.closing = True
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()


def nginx_config(d, authority):
    servers = []
    for h2_address, h1_address, setting in NGINX_SETUPS.values():
        for address, http2 in ((h2_address, " http2"), (h1_address, "")):
            servers.append(f"""
    server {{
        listen {address}:443 ssl{http2};
        {setting}
        ssl_certificate {authority.cert_file};
        ssl_certificate_key {authority.key_file};
        location / {{ proxy_pass http://127.0.0.1:{UPSTREAM_PORT}; }}
    }}""")
    user = "user root;" if os.geteuid() == 0 else ""
    return f"""
{user}
worker_processes 1;
pid {d}/nginx-dynamic.pid;
error_log {d}/nginx-dynamic-error.log info;
events {{ worker_connections 64; }}
http {{
    access_log {d}/nginx-dynamic-access.log;
    client_body_temp_path {d}/tmp/body;
    proxy_temp_path {d}/tmp/proxy;
    fastcgi_temp_path {d}/tmp/fastcgi;
    uwsgi_temp_path {d}/tmp/uwsgi;
    scgi_temp_path {d}/tmp/scgi;
    gzip off;
    proxy_buffering off;
    proxy_http_version 1.1;
    {"".join(servers)}
}}
"""


def apache_config(d, authority):
    modules = "\n".join(f"LoadModule {name}_module /usr/lib/apache2/modules/mod_{name}.so" for name in (
        "mpm_event", "authz_core", "ssl", "http2", "proxy", "proxy_http", "socache_shmcb"))
    user = "User www-data\nGroup www-data" if os.geteuid() == 0 else ""
    hosts = []
    for address, protocols in ((APACHE_H2, "h2 http/1.1"), (APACHE_H1, "http/1.1")):
        hosts.append(f"""
Listen {address}:443
<VirtualHost {address}:443>
    Protocols {protocols}
    SSLEngine on
    SSLCertificateFile {authority.cert_file}
    SSLCertificateKeyFile {authority.key_file}
    ProxyPass / http://127.0.0.1:{UPSTREAM_PORT}/ flushpackets=on
</VirtualHost>""")
    return f"""
ServerRoot {d}
ServerName api.ulvenor.online
DefaultRuntimeDir {d}/apache-run
PidFile {d}/apache.pid
ErrorLog {d}/apache-error.log
LogLevel info
{modules}
{user}
Mutex file:{d}/apache-run default
SSLSessionCache shmcb:{d}/apache-run/ssl_scache(512000)
GracefulShutdownTimeout 10
{"".join(hosts)}
"""


class DynamicLab:
    """The upstream, the second nginx and apache2, with their files in `d` (the
    directory of a Lab, whose CA they share)."""

    def __init__(self, lab):
        self.d = lab.d / "dynamic"
        self.d.mkdir()
        self.d.chmod(0o755)
        for sub in ("tmp", "apache-run"):
            (self.d / sub).mkdir()
        (self.d / "apache-run").chmod(0o777)
        self.servers = []
        self.upstream = Upstream()
        try:
            conf = self.d / "nginx.conf"
            conf.write_text(nginx_config(self.d, lab.authority))
            self.nginx_conf = conf
            self.servers.append(Server("nginx-dynamic", ["nginx", "-c", str(conf)], self.d / "nginx-dynamic.pid",
                                       ["nginx", "-c", str(conf), "-s", "quit"]))
            conf = self.d / "apache2.conf"
            conf.write_text(apache_config(self.d, lab.authority))
            self.apache_conf = conf
            self.servers.append(Server("apache2", ["apache2", "-f", str(conf), "-k", "start"], self.d / "apache.pid",
                                       ["apache2", "-f", str(conf), "-k", "stop"]))
            for address in [a for h2, h1, _ in NGINX_SETUPS.values() for a in (h2, h1)] + [APACHE_H2, APACHE_H1]:
                wait_for(lambda: port_open(443, address), f"nothing listens on {address}:443")
        except BaseException:
            self.stop()
            raise

    def reload_nginx(self):
        subprocess.run(["nginx", "-c", str(self.nginx_conf), "-s", "reload"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def restart_apache_gracefully(self):
        subprocess.run(["apache2", "-f", str(self.apache_conf), "-k", "graceful"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def stop(self):
        for server in reversed(self.servers):
            server.stop()
        self.servers = []
        self.upstream.stop()
