#!/usr/bin/env python3
"""Benchmarks zelk's requests side by side with curl, in one run, taking turns, against
the same nginx (tests/real/lab.py, inside the private namespaces of
tests/real/namespace.sh, so both clients reach the service's own host name directly
over loopback with TLS and a throwaway CA):

- a large download, `zelk create download` versus `curl -s -o`, on HTTP/2 and on
  HTTP/1.1 (a listener without h2): wall time, CPU time, peak RSS;
- one small JSON request, whole process, `zelk read details` versus
  `curl -s --compressed`, twice: trusting the throwaway CA alone (SSL_CERT_FILE for
  zelk, --cacert for curl), and trusting the system's trust store (neither client
  told where roots are: both use their defaults, /etc/ssl/certs, where the CA is
  installed as update-ca-certificates would, in a private copy of the store);
- a large JSON answer end to end, `zelk read files` (fetch, decode, envelope, print)
  versus `curl -s --compressed` fetching the same answer: a file list (an object with
  a long list of entries, bench/json/generate.py --files), with zelk's peak memory
  per answer size.

`--only small` runs the two small-request cases alone (and writes no large files).
Start-up alone is measured by bench/startup.sh. Prints figures only (medians). Usage:
    python3 bench/http/bench.py [--zelk build/src/zelk] [--size-mib 1024] [--runs 3]
                                [--small-runs 40] [--answer-mib 100] [--only small]
                                [--maxrss build/bench/bench_maxrss]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "real"))

class Runner:
    """Runs commands through bench_maxrss (bench/http/maxrss.cpp, built with the tree)."""

    def __init__(self, directory, helper):
        self.helper = str(helper)
        self.report = Path(directory) / "maxrss.txt"

    def timed(self, argv, env):
        """Runs a process; (wall seconds, peak RSS in KiB, CPU seconds)."""
        start = time.perf_counter()
        proc = subprocess.run([self.helper, str(self.report), *argv], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if proc.returncode != 0:
            raise SystemExit(f"{argv[0]} failed: {proc.stderr.decode(errors='replace')}")
        rss, cpu = self.report.read_text().split()
        return elapsed, int(rss), float(cpu)


def compare(runner, env, runs, commands, after=None, mib=None, answer_bytes=None):
    """Runs the commands in turn, `runs` rounds, and prints the median wall and CPU time
    and peak memory of each (and its ratio to `answer_bytes`), and the first's ratios to
    each other."""
    wall = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    peak = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            elapsed, rss, seconds = runner.timed(argv, env)
            if after:
                after(name)
            wall[name].append(elapsed)
            cpu[name].append(seconds)
            peak[name].append(rss)
    med = {name: (statistics.median(wall[name]), statistics.median(cpu[name]),
                  statistics.median(peak[name])) for name in commands}
    for name, (w, c, p) in med.items():
        rate = f", {mib / w:7.1f} MiB/s" if mib else ""
        per_answer = f" ({p * 1024 / answer_bytes:.2f}x the answer)" if answer_bytes else ""
        print(f"  {name:<24} wall {w * 1000:9.2f} ms, CPU {c * 1000:9.2f} ms, "
              f"peak RSS {p / 1024:7.1f} MiB{per_answer}{rate}")
    first, *others = commands
    for other in others:
        print(f"  {first}/{other}: wall {med[first][0] / med[other][0]:.2f}x, "
              f"CPU {med[first][1] / max(med[other][1], 1e-6):.2f}x, "
              f"peak RSS {med[first][2] / med[other][2]:.2f}x")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zelk", default=str(ROOT / "build" / "src" / "zelk"))
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--small-runs", type=int, default=40)
    parser.add_argument("--answer-mib", type=float, default=100)
    parser.add_argument("--only", choices=["small"], help="run only the small-request cases")
    parser.add_argument("--maxrss", help="the bench_maxrss program (default: in the build of --zelk)")
    args = parser.parse_args()
    zelk = str(Path(args.zelk).resolve())
    maxrss = Path(args.maxrss or Path(zelk).parents[1] / "bench" / "bench_maxrss").resolve()
    if not maxrss.is_file():
        raise SystemExit(f"{maxrss} is missing: build the tree (cmake --build) first")

    if os.environ.get("ZELK_REAL_NAMESPACE") != "1":
        namespace = ROOT / "tests" / "real" / "namespace.sh"
        status = subprocess.run([str(namespace), "/usr/bin/python3", __file__, *sys.argv[1:], "--zelk", zelk,
                                 "--maxrss", str(maxrss)]).returncode
        sys.exit(0 if status == 77 else status)

    from lab import BASE, DOWNLOAD_NAME, H1_ADDRESS, H2_ADDRESS, ORIGIN_HOST, Lab, TrustStore
    small_only = args.only == "small"
    with tempfile.TemporaryDirectory(prefix="zelk-bench-") as directory:
        directory = Path(directory)
        print(f"zelk: {zelk}")
        print(f"curl: {subprocess.run(['curl', '--version'], capture_output=True, text=True).stdout.splitlines()[0]}")
        print(f"nginx: {subprocess.run(['nginx', '-v'], capture_output=True, text=True).stderr.strip()}")
        (directory / "lab").mkdir()
        lab = Lab(directory / "lab", download_mib=1 if small_only else args.size_mib, proxies=False)
        try:
            if not small_only:
                answer = lab.www / "entries" / "big" / "1"
                answer.parent.mkdir(parents=True)
                # A file list: an object with a long list, which `read files` prints whole.
                subprocess.run([sys.executable, str(ROOT / "bench" / "json" / "generate.py"), str(answer),
                                str(args.answer_mib), "--files"], check=True, stdout=subprocess.DEVNULL)
            runner = Runner(directory, maxrss)
            home = directory / "home"
            home.mkdir()
            out = directory / "out"
            out.mkdir()
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home),
                   "SSL_CERT_FILE": str(lab.ca_file)}
            url = f"https://{ORIGIN_HOST}{BASE}"
            curl = ["curl", "-s", "--fail-with-body", "--cacert", str(lab.ca_file)]
            size = args.size_mib * 1024 * 1024

            def check_and_remove(name):
                saved = out / (DOWNLOAD_NAME if name == "zelk" else "curl.bin")
                assert saved.stat().st_size == size, (saved, saved.stat().st_size)
                saved.unlink()

            downloads = () if small_only else (("HTTP/2", H2_ADDRESS, "--http2"),
                                                ("HTTP/1.1", H1_ADDRESS, "--http1.1"))
            for protocol, address, flag in downloads:
                lab.hosts.point(address)
                print(f"\n== {args.size_mib} MiB download over {protocol} ({args.runs} rounds, medians)")
                compare(runner, env, args.runs, {
                    "zelk": [zelk, "create", "download", "-p", "/242855/1", "-l", str(out)],
                    f"curl {flag}": curl + [flag, "-o", str(out / "curl.bin"), f"{url}/zip/242855/1"],
                }, after=check_and_remove, mib=args.size_mib)
            lab.hosts.point(H2_ADDRESS)

            small = ["--compressed", "-o", "/dev/null", f"{url}/meta/242855/1"]
            print(f"\n== one small JSON request over HTTP/2, whole process, the CA alone "
                  f"(SSL_CERT_FILE, --cacert; {args.small_runs} rounds, medians)")
            compare(runner, env, args.small_runs, {
                "zelk read details": [zelk, "read", "details", "-p", "/242855/1"],
                "curl --compressed": curl + small})

            print(f"\n== one small JSON request over HTTP/2, whole process, system trust store "
                  f"(/etc/ssl/certs, CA installed; {args.small_runs} rounds, medians)")
            (directory / "trust").mkdir()
            with TrustStore(directory / "trust") as store:
                store.add(lab.ca_file, "installed")
                system_env = {name: value for name, value in env.items() if name != "SSL_CERT_FILE"}
                compare(runner, system_env, args.small_runs, {
                    "zelk read details": [zelk, "read", "details", "-p", "/242855/1"],
                    "curl --compressed": ["curl", "-s", "--fail-with-body"] + small})

            if small_only:
                return
            entries = answer.read_bytes().count(b'{"fileId"')
            print(f"\n== a {args.answer_mib:g} MiB file list of {entries} entries (gzip): zelk read files "
                  f"(fetch, decode, print) vs curl (fetch only), {args.runs} rounds, medians")
            compare(runner, env, args.runs, {
                "zelk read files": [zelk, "read", "files", "-p", "/big/1"],
                "curl --compressed": curl + ["--compressed", "-o", "/dev/null", f"{url}/entries/big/1"]},
                answer_bytes=answer.stat().st_size)
        finally:
            lab.stop()


if __name__ == "__main__":
    main()
