#!/usr/bin/env bash
# Start-up cost: times `zelk --help` and `zelk version cli` against a trivial C++
# program that prints one line, side by side in one hyperfine run, and prints
# the ratios. With --arm, both programs are armhf builds run under qemu-user
# (the bare program is cross-compiled the same way) and the binary's sizes are
# printed as well.
# Usage: bench/startup.sh [--arm] [path/to/zelk]
set -euo pipefail
cd "$(dirname "$0")/.."
arm=false
if [[ "${1:-}" == "--arm" ]]; then arm=true; shift; fi
if $arm; then
  cxx=arm-linux-gnueabihf-g++ run="qemu-arm -L / " runs=60 warmup=5
  zelk=$(realpath "${1:-build-arm/src/zelk}")
else
  cxx=g++ run="" runs=300 warmup=20
  zelk=${1:-build/src/zelk}
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/hello.cpp" <<'CPP'
#include <iostream>
int main() { std::cout << "hello\n"; }
CPP
"$cxx" -O2 -std=c++20 -o "$work/hello" "$work/hello.cpp"
export HOME="$work"
hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/r.json" \
  "$run$work/hello" "$run$zelk --help" "$run$zelk version cli" >/dev/null
/usr/bin/python3 - "$work/r.json" "$run" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
prefix = sys.argv[2]
base = r[0]["mean"]
for x in r:
    name = prefix + x["command"][len(prefix):].split("/")[-1]
    print(f"{name:<40} mean {x['mean']*1e3:7.3f} ms  ±{x['stddev']*1e3:6.3f}  ratio {x['mean']/base:5.2f}")
PY
if $arm; then
  arm-linux-gnueabihf-strip -o "$work/zelk.stripped" "$zelk"
  echo "armhf zelk: $(stat -c %s "$zelk") bytes as built, $(stat -c %s "$work/zelk.stripped") bytes stripped (as packaged)"
fi
