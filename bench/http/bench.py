#!/usr/bin/env python3
"""Benchmarks zelk's requests side by side with curl, in one run, against the same
loopback server and path (a CONNECT proxy ending TLS with a throwaway CA, as in the
end-to-end suite):

- download throughput of `zelk create download` versus `curl -o`, and zelk's peak
  memory at several sizes (it should stay flat);
- start-up time of `zelk version cli` versus a bare C++ program;
- whole process time of one small request, `zelk read details` versus `curl -s`;
- whole process time and peak memory of `zelk read files` on a large JSON answer
  (fetch, decode, envelope, print) versus `curl -s` fetching the same answer.

Prints figures only. Usage:
    python3 bench/http/bench.py [--zelk build/src/zelk] [--size-mib 1024] [--runs 3] [--answer-mib 100]
"""
import argparse
import os
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from service import Authority, _read_head  # noqa: E402

MIB = 1024 * 1024
CHUNK = os.urandom(MIB)


class Server:
    """CONNECT proxy that ends TLS and serves `download_size` bytes at any /zip/ path,
    and a small JSON object anywhere else."""

    def __init__(self, directory):
        self.ca = Authority(directory, "bench-ca")
        self.download_size = MIB
        self.answer = b"[]"  # served at any path holding /big/
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = f"http://127.0.0.1:{self.listener.getsockname()[1]}"
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        try:
            head, _ = _read_head(conn)
            if head is None or not head.startswith("CONNECT "):
                return
            host = head.split(" ")[1].rsplit(":", 1)[0]
            conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            tls = self.ca.context(host, ["http/1.1"]).wrap_socket(conn, server_side=True)
            rest = b""
            while True:
                head, rest = _read_head(tls, rest)
                if head is None:
                    return
                if "/zip/" in head.split("\r\n")[0]:
                    self._send_download(tls)
                elif "/big/" in head.split("\r\n")[0]:
                    tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                b"Content-Length: %d\r\n\r\n" % len(self.answer))
                    tls.sendall(self.answer)
                else:
                    body = b'{"itemId":1,"name":"bench"}'
                    tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
        except (OSError, ssl.SSLError):
            pass
        finally:
            conn.close()

    def _send_download(self, tls):
        size = self.download_size
        tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    b"Content-Disposition: attachment; filename=\"blob.bin\"\r\n"
                    b"Content-Length: %d\r\n\r\n" % size)
        view = memoryview(CHUNK)
        while size > 0:
            piece = min(size, MIB)
            tls.sendall(view[:piece])
            size -= piece


# Runs a command in a fresh fork and writes its peak RSS (KiB) to a file: measuring
# from Python directly would count the Python process's own pages, inherited until exec.
MAXRSS_SOURCE = r"""
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid == 0) { execvp(argv[2], argv + 2); _exit(127); }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (FILE* out = std::fopen(argv[1], "w")) { std::fprintf(out, "%ld %.6f\n", usage.ru_maxrss, cpu); std::fclose(out); }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
"""


class Runner:
    def __init__(self, directory):
        self.directory = Path(directory)
        self.helper = compile_program(directory, "maxrss", MAXRSS_SOURCE)
        self.report = self.directory / "maxrss.txt"

    def timed(self, argv, env, cwd=None):
        """Runs a process; (wall seconds, peak RSS in KiB, CPU seconds)."""
        start = time.perf_counter()
        proc = subprocess.run([self.helper, str(self.report), *argv], env=env, cwd=cwd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if proc.returncode != 0:
            raise SystemExit(f"{argv[0]} failed: {proc.stderr.decode(errors='replace')}")
        rss, cpu = self.report.read_text().split()
        return elapsed, int(rss), float(cpu)


def compile_program(directory, name, source_text):
    source = Path(directory) / f"{name}.cpp"
    source.write_text(source_text)
    binary = Path(directory) / name
    subprocess.run(["c++", "-O2", "-o", str(binary), str(source)], check=True)
    return str(binary)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zelk", default=str(ROOT / "build" / "src" / "zelk"))
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--start-runs", type=int, default=200)
    parser.add_argument("--small-runs", type=int, default=40)
    parser.add_argument("--answer-mib", type=float, default=100)
    args = parser.parse_args()
    zelk = str(Path(args.zelk).resolve())

    with tempfile.TemporaryDirectory() as directory:
        server = Server(directory)
        runner = Runner(directory)
        home = Path(directory) / "home"
        home.mkdir()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home),
               "HTTPS_PROXY": server.url, "SSL_CERT_FILE": str(server.ca.pem_path)}
        url = "https://api.ulvenor.online/leet/search"
        # The origin's host is what zelk asks the proxy for; curl asks for the same address.
        out = Path(directory) / "out"
        out.mkdir()
        curl_base = ["curl", "-s", "--fail-with-body", "--proxy", server.url, "--cacert", str(server.ca.pem_path)]

        print(f"zelk: {zelk}")
        print(f"curl: {subprocess.run(['curl', '--version'], capture_output=True, text=True).stdout.splitlines()[0]}")
        print()
        print("== download (same server, same path, through the same proxy)")
        print(f"{'size':>9} {'client':>6} {'MiB/s (best)':>13} {'peak RSS':>10}")
        sizes = sorted({64, 256, args.size_mib})
        ratio = None
        for size in sizes:
            server.download_size = size * MIB
            best = {}
            rss = {}
            for _ in range(args.runs):
                for name, argv in (
                        ("zelk", [zelk, "create", "download", "-p", "/1/2", "-l", str(out)]),
                        ("curl", curl_base + ["-o", str(out / "curl.bin"), f"{url}/zip/1/2"])):
                    elapsed, peak, _ = runner.timed(argv, env)
                    best[name] = min(best.get(name, elapsed), elapsed)
                    rss[name] = max(rss.get(name, 0), peak)
                    saved = out / ("blob.bin" if name == "zelk" else "curl.bin")
                    assert saved.stat().st_size == size * MIB, saved
                    saved.unlink()
            for name in ("zelk", "curl"):
                print(f"{size:>5} MiB {name:>6} {size / best[name]:>13.1f} {rss[name] / 1024:>7.1f} MiB")
            ratio = best["curl"] / best["zelk"]
            print(f"{'':>9} zelk/curl throughput: {ratio:.2f}x")
        print()

        print("== start-up: zelk version cli vs bare programs (medians)")
        # A bare program that loads the C++ runtime, as zelk does, and one that needs only libc
        # (the linker drops libstdc++ when nothing uses it).
        bare = compile_program(directory, "bare", '#include <iostream>\nint main() { std::cout << "{}\\n"; }\n')
        compare(runner, env, args.start_runs, {"zelk": [zelk, "version", "cli"], "bare": [bare]})
        bare_c = compile_program(directory, "bare_c", '#include <cstdio>\nint main() { std::puts("{}"); }\n')
        compare(runner, env, args.start_runs, {"zelk": [zelk, "version", "cli"], "bare-libc": [bare_c]})
        print()

        print("== one small request: whole process (medians)")
        compare(runner, env, args.small_runs, {
            "zelk": [zelk, "read", "details", "-p", "/1/2"],
            "curl": curl_base + ["-o", "/dev/null", f"{url}/meta/1/2"]})
        print()

        print(f"== a {args.answer_mib:g} MiB JSON answer: zelk read files (fetch, decode, print) "
              f"vs curl (fetch only), medians")
        answer = Path(directory) / "answer.json"
        subprocess.run([sys.executable, str(ROOT / "bench" / "json" / "generate.py"), str(answer),
                        str(args.answer_mib)], check=True)
        server.answer = answer.read_bytes()
        answer.unlink()
        compare(runner, env, args.runs, {
            "zelk": [zelk, "read", "files", "-p", "/big/1/0"],
            "curl": curl_base + ["-o", "/dev/null", f"{url}/files/big/1/0"]})


def compare(runner, env, runs, commands):
    """Runs the commands alternately and prints median wall and CPU time and peak memory of
    each, and their ratios."""
    wall = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    peak = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            elapsed, rss, seconds = runner.timed(argv, env)
            wall[name].append(elapsed)
            cpu[name].append(seconds)
            peak[name].append(rss)
    first, second = commands
    for name in commands:
        print(f"{name:>5}: wall {statistics.median(wall[name]) * 1000:7.2f} ms, "
              f"CPU {statistics.median(cpu[name]) * 1000:7.2f} ms, "
              f"peak RSS {statistics.median(peak[name]) / 1024:7.1f} MiB")
    print(f"{first}/{second}: wall {statistics.median(wall[first]) / statistics.median(wall[second]):.2f}x, "
          f"CPU {statistics.median(cpu[first]) / max(statistics.median(cpu[second]), 1e-6):.2f}x")


if __name__ == "__main__":
    main()
