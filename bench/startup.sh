#!/usr/bin/env bash
# Start-up cost: times `zelk --help`, `zelk version cli` and a completion request
# against a bare C program that prints one line (it loads only the C library) and
# a bare C++ one (it loads the shared C++ runtime too), side by side in one
# hyperfine run, and prints the ratios to the bare C program. With --arm, every
# program is an armhf build run under qemu-user (the bare ones are cross-compiled
# the same way). The binary's sizes are printed as well.
# The bare programs (bench/startup/) are built with the tree, beside the zelk given.
# Usage: bench/startup.sh [--arm] [path/to/zelk]   (ZELK_BENCH_RUNS=N sets the number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."
arm=false
if [[ "${1:-}" == "--arm" ]]; then arm=true; shift; fi
if $arm; then
  strip=arm-linux-gnueabihf-strip run="qemu-arm -L / " runs=${ZELK_BENCH_RUNS:-60} warmup=5
  zelk=$(realpath "${1:-build-arm/src/zelk}")
else
  strip=strip run="" runs=${ZELK_BENCH_RUNS:-300} warmup=20
  zelk=$(realpath "${1:-build/src/zelk}")
fi
bench=$(dirname "$(dirname "$zelk")")/bench
for bare in bench_bare_c bench_bare_cxx; do
  [[ -x $bench/$bare ]] || { echo "$bench/$bare is missing: build the tree (cmake --build) first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$bench/bench_bare_c" "$work/bare-c"
ln -s "$bench/bench_bare_cxx" "$work/bare-c++"
export HOME="$work"
hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$work/r.json" \
  "$run$work/bare-c" "$run$work/bare-c++" "$run$zelk --help" "$run$zelk version cli" \
  "$run$zelk __complete read d" >/dev/null
/usr/bin/python3 - "$work/r.json" "$run" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
prefix = sys.argv[2]
base = r[0]
cpu = lambda x: x["user"] + x["system"]
print(f"{'program':<34} {'median wall':>12} {'ratio':>6} {'mean CPU':>10} {'ratio':>6}")
for x in r:
    name = prefix + x["command"][len(prefix):].split("/")[-1]
    print(f"{name:<34} {x['median']*1e3:9.3f} ms {x['median']/base['median']:6.2f} "
          f"{cpu(x)*1e3:7.3f} ms {cpu(x)/cpu(base):6.2f}")
PY
"$strip" -o "$work/zelk.stripped" "$zelk"
echo "zelk: $(stat -c %s "$zelk") bytes as built, $(stat -c %s "$work/zelk.stripped") bytes stripped (as packaged)"
echo "zelk loads at start: $(LC_ALL=C readelf -d "$zelk" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')"
