#!/usr/bin/env python3
"""Configuration files that a careless reader pays much for, each read by
`zelk -c FILE version cli` (which reads the file and makes no request): the file's
size, the peak resident size and the CPU time of the run, beside an ordinary file
and a plain one of the merge file's size. The files are made here:

- merges: a mapping of N members merged into N mappings (`mI: {<<: *b}`), whose
  copies would take N * N members;
- aliases: nine levels of lists, each repeating the one before ten times through
  aliases (10^9 items if copied);
- keys: as many plain `kI: I` lines as fill the size of the merge file.

N is 3000 at scale 1 (an 84 KB file). Prints figures only (medians). Usage:
    python3 bench/config.py [--zelk build/src/zelk] [--maxrss build/bench/bench_maxrss]
                            [--scale 1] [--runs 5]
"""
import argparse
import statistics
import subprocess
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]


def merges(n):
    text = "remote-path: /1/2\nbase: &b {" + ", ".join(f"k{i}: {i}" for i in range(n)) + "}\n"
    return text + "".join(f"m{i}: {{<<: *b}}\n" for i in range(n))


def aliases():
    text = "a: &a [x, x, x, x, x, x, x, x, x, x]\n"
    for prev, name in zip("abcdefghi", "bcdefghij"):
        text += f"{name}: &{name} [" + ", ".join(f"*{prev}" for _ in range(10)) + "]\n"
    return text + "remote-path: /1/2\n"


def keys(size):
    lines, total, i = ["remote-path: /1/2\n"], 0, 0
    while total < size:
        lines.append(f"k{i}: {i}\n")
        total += len(lines[-1])
        i += 1
    return "".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zelk", default=str(ROOT / "build" / "src" / "zelk"))
    parser.add_argument("--maxrss", default=str(ROOT / "build" / "bench" / "bench_maxrss"))
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    n = max(1, int(3000 * args.scale))
    merge_text = merges(n)
    files = {
        "ordinary": "remote-path: /1/2\n",
        f"merges ({n} x {n})": merge_text,
        "aliases (10^9 if copied)": aliases(),
        f"keys ({len(merge_text)} bytes)": keys(len(merge_text)),
    }
    with tempfile.TemporaryDirectory() as work:
        report = Path(work) / "maxrss.txt"
        print(f"{'file':<28} {'bytes':>9} {'peak RSS':>12} {'CPU':>10}")
        for name, text in files.items():
            path = Path(work) / "settings.yaml"
            path.write_text(text)
            rss, cpu = [], []
            for _ in range(args.runs):
                subprocess.run([args.maxrss, str(report), args.zelk, "-c", str(path), "version", "cli"],
                               env={"HOME": work}, stdout=subprocess.DEVNULL, check=True)
                kib, seconds = report.read_text().split()
                rss.append(int(kib))
                cpu.append(float(seconds))
            print(f"{name:<28} {len(text):>9} {statistics.median(rss) / 1024:8.1f} MiB "
                  f"{statistics.median(cpu) * 1e3:7.1f} ms")


if __name__ == "__main__":
    main()
