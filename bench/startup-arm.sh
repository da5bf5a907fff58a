#!/usr/bin/env bash
# Start-up of the armhf build under qemu-user: times `zelk version cli` and `zelk --help`
# against a trivial C++ program cross-compiled the same way (arm-linux-gnueabihf-g++,
# dynamic libstdc++), each run as `qemu-arm -L / <program>`, side by side in one hyperfine
# run; prints the ratios and the sizes of the armhf binary (as built and stripped).
# Usage: bench/startup-arm.sh [path/to/armhf/zelk]   (default: build-arm/src/zelk)
set -euo pipefail
cd "$(dirname "$0")/.."
zelk=$(realpath "${1:-build-arm/src/zelk}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/hello.cpp" <<'CPP'
#include <iostream>
int main() { std::cout << "hello\n"; }
CPP
arm-linux-gnueabihf-g++ -O2 -std=c++20 -o "$work/hello" "$work/hello.cpp"
arm-linux-gnueabihf-strip -o "$work/zelk.stripped" "$zelk"
export HOME="$work"
qemu="qemu-arm -L /"
hyperfine -N --warmup 5 --runs 60 --export-json "$work/r.json" \
  "$qemu $work/hello" "$qemu $zelk version cli" "$qemu $zelk --help" >/dev/null
/usr/bin/python3 - "$work/r.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
base = r[0]["mean"]
for x in r:
    name = " ".join(w.split("/")[-1] for w in x["command"].split()[3:])
    print(f"qemu-arm {name:<24} mean {x['mean']*1e3:7.2f} ms  ±{x['stddev']*1e3:5.2f}  ratio {x['mean']/base:5.2f}")
PY
echo "armhf zelk: $(stat -c %s "$zelk") bytes as built, $(stat -c %s "$work/zelk.stripped") bytes stripped (as packaged)"
