#!/usr/bin/env bash
# Decodes and re-encodes a generated JSON answer of about SIZE_MB megabytes
# (default 100) with zelk's codec (as zelk runs it, and with its large
# mappings advised for huge pages: "zelk-huge"), `jq -cS .` and Python's json
# module, and prints times, ratios and peak memory side by side, in two orders:
# - back to back: each tool runs once to warm up, then ROUNDS times in a row;
# - in turns: the tools take turns, ROUNDS times, so that each run follows
#   the other tools' runs.
# Every figure is a median over the rounds. The orders differ on virtual
# machines whose host takes back memory freed by the guest after a few
# seconds: memory touched for the first time then costs the kernel about
# 1.5 ms per MB, and in turns every tool meets such memory; there huge pages
# cost more than they save (zelk leaves them out), while back to back they
# save. Last, zelk's peak memory for answers of 1/8, 1/4, 1/2 and all of SIZE_MB.
# The bench program (roundtrip.cpp) is built with the tree: this script brings it
# up to date in the build directory first.
# Usage: bench/json/run.sh [SIZE_MB]   (ZELK_BENCH_ANSWER=FILE uses a ready answer,
#        ZELK_BENCH_ROUNDS=N sets the number of rounds, 3 by default,
#        ZELK_BUILD_DIR=DIR the configured build directory, build by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
size_mb=${1:-100}
rounds=${ZELK_BENCH_ROUNDS:-3}
build=${ZELK_BUILD_DIR:-build}
[[ -f $build/CMakeCache.txt ]] || { echo "no configured build in $build (scripts/build.sh makes one)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "building the bench program (json_roundtrip_bench in $build)"
cmake --build "$build" --target json_roundtrip_bench >/dev/null
ln -s "$(realpath "$build/bench/json/json_roundtrip_bench")" "$work/roundtrip"

if [ -n "${ZELK_BENCH_ANSWER:-}" ]; then
  cp "$ZELK_BENCH_ANSWER" "$work/answer.json"  # a ready answer, to save the generation
else
  echo "generating a ${size_mb} MB answer"
  /usr/bin/python3 bench/json/generate.py "$work/answer.json" "$size_mb"
fi
answer_bytes=$(stat -c %s "$work/answer.json")

cat > "$work/python_json.py" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    data = json.load(f)
sys.stdout.write(json.dumps(data, sort_keys=True, separators=(",", ":"), ensure_ascii=False) + "\n")
PY

tools=(zelk zelk-huge jq python)
tool_command() {  # tool_command <tool> [answer]: the tool's command line, as words
  case $1 in
    zelk) echo "$work/roundtrip ${2:-$work/answer.json}" ;;
    zelk-huge) echo "$work/roundtrip --huge-pages $work/answer.json" ;;
    jq) echo "jq -cS . $work/answer.json" ;;
    python) echo "/usr/bin/python3 $work/python_json.py $work/answer.json" ;;
  esac
}

# run <tool> [answer]: runs the tool with output to a file; appends the wall, CPU
# (user + system) and user seconds and the peak resident size in KB to its lists.
declare -A walls cpus users peaks
run() {
  local name=$1 wall user sys peak
  # shellcheck disable=SC2046
  /usr/bin/time -f "%e %U %S %M" -o "$work/$name.time" $(tool_command "$name" "${2:-}") \
    > "$work/$name.out" 2> "$work/$name.err"
  read -r wall user sys peak < "$work/$name.time"
  walls[$name]+="$wall "
  cpus[$name]+="$(echo "$user + $sys" | bc -l) "
  users[$name]+="$user "
  peaks[$name]+="$peak "
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() {  # ratio <a> <b>: a / b, or 0 when b is 0 (a tiny answer's run can take no measurable time)
  if [ "$(echo "$2 == 0" | bc -l)" = 1 ]; then echo 0; else echo "$1 / $2" | bc -l; fi
}

# report <title>: prints the medians of the runs recorded, then forgets them.
report() {
  local name
  declare -A wall cpu user peak
  for name in "${tools[@]}"; do
    wall[$name]=$(median <<< "${walls[$name]}")
    cpu[$name]=$(median <<< "${cpus[$name]}")
    user[$name]=$(median <<< "${users[$name]}")
    peak[$name]=$(median <<< "${peaks[$name]}")
  done
  echo
  echo "== $1 (medians of $rounds rounds; x: how many times zelk's figure)"
  for name in "${tools[@]}"; do printf 'cpu seconds per round, %-9s: %s\n' "$name" "${cpus[$name]}"; done
  printf '%-9s %8s %8s %11s %8s %10s %8s %9s %12s\n' tool wall "wall x" "cpu (u+s)" "cpu x" "user cpu" "user x" \
    "peak MB" "peak/answer"
  for name in "${tools[@]}"; do
    printf '%-9s %8.2f %7.1fx %11.2f %7.1fx %10.2f %7.1fx %9.1f %11.2fx\n' "$name" "${wall[$name]}" \
      "$(ratio "${wall[$name]}" "${wall[zelk]}")" "${cpu[$name]}" "$(ratio "${cpu[$name]}" "${cpu[zelk]}")" \
      "${user[$name]}" "$(ratio "${user[$name]}" "${user[zelk]}")" "$(ratio "${peak[$name]}" 1024)" \
      "$(ratio "$((peak[$name] * 1024))" "$answer_bytes")"
  done
  walls=() cpus=() users=() peaks=()
}

cat "$work/answer.json" > /dev/null  # warm the page cache
printf '\nanswer: %d bytes (%.1f MB)\n' "$answer_bytes" "$(ratio "$answer_bytes" 1048576)"

for name in "${tools[@]}"; do
  run "$name"
  walls[$name]= cpus[$name]= users[$name]= peaks[$name]=  # the warm-up run is not counted
  for ((round = 1; round <= rounds; round++)); do run "$name"; done
  [ "$name" = zelk ] && printf 'zelk phases (last run back to back): %s\n' "$(tr '\n' ' ' < "$work/zelk.err")"
done
report "back to back, after one warm-up run"

for ((round = 1; round <= rounds; round++)); do
  for name in "${tools[@]}"; do run "$name"; done
done
printf '\nzelk phases (last run in turns): %s\n' "$(tr '\n' ' ' < "$work/zelk.err")"
report "in turns"

# The zelk output must hold the same data as the answer (every number is a double).
/usr/bin/python3 - "$work/answer.json" "$work/zelk.out" <<'PY'
import json, sys
a = json.load(open(sys.argv[1], encoding="utf-8"), parse_int=float)
b = json.load(open(sys.argv[2], encoding="utf-8"), parse_int=float)
print("\nzelk output holds the same data:", "yes" if a == b else "NO")
sys.exit(0 if a == b else 1)
PY
# Peak memory per answer size: the first items of the answer, cut at an item's end.
echo
echo "== zelk's peak memory per answer size (one run each)"
printf '%12s %9s %12s\n' "answer MB" "peak MB" "peak/answer"
for eighths in 1 2 4 8; do
  part=$work/answer.json
  if [[ $eighths != 8 ]]; then
    part=$work/part.json
    /usr/bin/python3 - "$work/answer.json" "$part" "$eighths" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
cut = data.rfind(b',{"id"', 0, len(data) * int(sys.argv[3]) // 8)
open(sys.argv[2], "wb").write(data if cut < 0 else data[:cut] + b"]")
PY
  fi
  part_bytes=$(stat -c %s "$part")
  run zelk "$part"
  part_peak=${peaks[zelk]% }
  printf '%12.1f %9.1f %11.2fx\n' "$(ratio "$part_bytes" 1048576)" "$(ratio "$part_peak" 1024)" \
    "$(ratio "$((part_peak * 1024))" "$part_bytes")"
  walls=() cpus=() users=() peaks=()
done
echo "(uptime: $(uptime | sed 's/.*load/load/'))"
echo "targets: zelk >= 10x faster than jq, >= 3x faster than python, peak <= 2x the answer"
