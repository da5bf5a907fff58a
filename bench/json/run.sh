#!/usr/bin/env bash
# Decodes and re-encodes a generated JSON answer of about SIZE_MB megabytes
# (default 100) with zelk's codec, `jq -cS .` and Python's json module, and
# prints times, ratios and peak memory side by side.
# Usage: bench/json/run.sh [SIZE_MB]   (ZELK_BENCH_ANSWER=FILE uses a ready answer,
#        ZELK_BENCH_ROUNDS=N sets the number of rounds, 3 by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
size_mb=${1:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "building the bench program (g++ -O2)"
g++ -std=c++20 -O2 -DNDEBUG -Isrc $(ls src/json/*.cpp | grep -v _test.cpp) \
  src/helpers/json.cpp src/helpers/log.cpp bench/json/roundtrip.cpp -o "$work/roundtrip"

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

# run <name> <command...>: runs with output to a file; appends the wall and
# CPU (user + system) seconds and the peak resident size in KB to the
# tool's lists.
declare -A walls cpus users peaks
run() {
  local name=$1 wall user sys peak; shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/$name.time" "$@" > "$work/$name.out" 2> "$work/$name.err"
  read -r wall user sys peak < "$work/$name.time"
  walls[$name]+="$wall "
  cpus[$name]+="$(echo "$user + $sys" | bc -l) "
  users[$name]+="$user "
  peaks[$name]+="$peak "
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The tools take turns, round after round, so that each meets the machine
# in the same state; each figure below is the median over the rounds.
rounds=${ZELK_BENCH_ROUNDS:-3}
cat "$work/answer.json" > /dev/null  # warm the page cache
for ((round = 1; round <= rounds; round++)); do
  run zelk "$work/roundtrip" "$work/answer.json"
  run jq jq -cS . "$work/answer.json"
  run python /usr/bin/python3 "$work/python_json.py" "$work/answer.json"
done
declare -A wall cpu user peak
for name in zelk jq python; do
  wall[$name]=$(median <<< "${walls[$name]}")
  cpu[$name]=$(median <<< "${cpus[$name]}")
  user[$name]=$(median <<< "${users[$name]}")
  peak[$name]=$(median <<< "${peaks[$name]}")
done

# The zelk output must hold the same data as the answer (every number is a double).
/usr/bin/python3 - "$work/answer.json" "$work/zelk.out" <<'PY'
import json, sys
a = json.load(open(sys.argv[1], encoding="utf-8"), parse_int=float)
b = json.load(open(sys.argv[2], encoding="utf-8"), parse_int=float)
print("zelk output holds the same data:", "yes" if a == b else "NO")
PY

printf '\nanswer: %d bytes (%.1f MB)\n' "$answer_bytes" "$(echo "$answer_bytes / 1048576" | bc -l)"
printf 'zelk phases (last round): %s\n' "$(tr '\n' ' ' < "$work/zelk.err")"
for name in zelk jq python; do printf 'cpu seconds per round, %-6s: %s\n' "$name" "${cpus[$name]}"; done
echo
printf '%-8s %8s %8s %11s %8s %10s %8s %9s %12s\n' tool wall "wall x" "cpu (u+s)" "cpu x" "user cpu" "user x" "peak MB" "peak/answer"
for name in zelk jq python; do
  printf '%-8s %8.2f %7.1fx %11.2f %7.1fx %10.2f %7.1fx %9.1f %11.2fx\n' "$name" "${wall[$name]}" \
    "$(echo "${wall[$name]} / ${wall[zelk]}" | bc -l)" "${cpu[$name]}" \
    "$(echo "${cpu[$name]} / ${cpu[zelk]}" | bc -l)" "${user[$name]}" \
    "$(echo "${user[$name]} / ${user[zelk]}" | bc -l)" \
    "$(echo "${peak[$name]} / 1024" | bc -l)" \
    "$(echo "${peak[$name]} * 1024 / $answer_bytes" | bc -l)"
done
echo "(medians of $rounds rounds; x: how many times zelk's figure; uptime: $(uptime | sed 's/.*load/load/'))"
echo "targets: zelk >= 10x faster than jq, >= 3x faster than python, peak <= 4x the answer"
