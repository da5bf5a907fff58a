#!/usr/bin/env bash
# Start-up cost: times `zelk --help`, `zelk version cli` and a completion request
# against a bare C program that prints one line (it loads only the C library) and
# a bare C++ one (it loads the shared C++ runtime too), side by side in one
# hyperfine run, and prints the ratios to the bare C program; then the CPU time
# of runs that take turns (each after the others), and, for `version cli` and
# `--help`, the user-space instructions (callgrind, which a noisy machine cannot
# blur) and page faults against the bare C program printing the same bytes.
# With --arm, every program is an armhf build run under qemu-user (the bare
# ones are cross-compiled the same way), and instructions and page faults are
# left out (they would be qemu's). The binary's sizes are printed as well.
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
/usr/bin/python3 - "$work/r.json" "$run" "$runs" <<'PY'
import json, os, statistics, subprocess, sys
r = json.load(open(sys.argv[1]))["results"]
prefix, runs = sys.argv[2], int(sys.argv[3])
base = r[0]
cpu = lambda x: x["user"] + x["system"]
print(f"{'program':<34} {'median wall':>12} {'ratio':>6} {'mean CPU':>10} {'ratio':>6}")
for x in r:
    name = prefix + x["command"][len(prefix):].split("/")[-1]
    print(f"{name:<34} {x['median']*1e3:9.3f} ms {x['median']/base['median']:6.2f} "
          f"{cpu(x)*1e3:7.3f} ms {cpu(x)/cpu(base):6.2f}")
# The same programs taking turns, run after run: each meets the caches the others left.
commands = [x["command"].split() for x in r]
times = [[] for _ in commands]
for _ in range(runs):
    for i, argv in enumerate(commands):
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0), (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)])
        _, _, usage = os.wait4(pid, 0)
        times[i].append(usage.ru_utime + usage.ru_stime)
print(f"\n{'taking turns (' + str(runs) + ' rounds)':<34} {'mean CPU':>10} {'ratio':>6}")
for argv, t in zip(commands, times):
    name = prefix + " ".join(argv)[len(prefix):].split("/")[-1]
    print(f"{name:<34} {statistics.mean(t)*1e3:7.3f} ms {statistics.mean(t)/statistics.mean(times[0]):6.2f}")
PY
if ! $arm; then
  # Instructions (callgrind) and page faults, against the bare C program printing the same bytes.
  instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'; }
  faults() {  # the median minor page faults of five runs
    for _ in 1 2 3 4 5; do /usr/bin/time -f %R "$@" 2>&1 >/dev/null | tail -1; done | sort -n | sed -n 3p
  }
  echo
  printf '%-20s %14s %14s %6s %8s %8s %6s\n' "same bytes as" "instructions" "bare C" ratio faults "bare C" above
  for words in "version cli" "--help"; do
    # shellcheck disable=SC2086
    printed=$("$zelk" $words)
    # shellcheck disable=SC2086
    zi=$(instructions "$zelk" $words) bi=$(instructions "$work/bare-c" "$printed")
    # shellcheck disable=SC2086
    zf=$(faults "$zelk" $words) bf=$(faults "$work/bare-c" "$printed")
    printf '%-20s %14d %14d %5.2fx %8d %8d %+6d\n' "zelk $words" "$zi" "$bi" "$(echo "$zi / $bi" | bc -l)" \
      "$zf" "$bf" "$((zf - bf))"
  done
fi
"$strip" -o "$work/zelk.stripped" "$zelk"
echo "zelk: $(stat -c %s "$zelk") bytes as built, $(stat -c %s "$work/zelk.stripped") bytes stripped (as packaged)"
echo "zelk loads at start: $(LC_ALL=C readelf -d "$zelk" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')"
