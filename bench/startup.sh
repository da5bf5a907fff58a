#!/usr/bin/env bash
# Start-up cost: times `zelk --help` and `zelk version cli` against a trivial C++
# program that prints one line, side by side in one hyperfine run, and prints
# the ratios. Usage: bench/startup.sh [path/to/zelk]
set -euo pipefail
cd "$(dirname "$0")/.."
zelk=${1:-build/src/zelk}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/hello.cpp" <<'CPP'
#include <iostream>
int main() { std::cout << "hello\n"; }
CPP
g++ -O2 -std=c++20 -o "$work/hello" "$work/hello.cpp"
export HOME="$work"
hyperfine -N --warmup 20 --runs 300 --export-json "$work/r.json" \
  "$work/hello" "$zelk --help" "$zelk version cli" >/dev/null
/usr/bin/python3 - "$work/r.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
base = r[0]["mean"]
for x in r:
    print(f"{x['command'].split('/')[-1]:<32} mean {x['mean']*1e3:7.3f} ms  ±{x['stddev']*1e3:6.3f}  ratio {x['mean']/base:5.2f}")
PY
