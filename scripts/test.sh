#!/usr/bin/env bash
# Checks the C++ sources' format, builds zelk and runs every test: unit tests and the end-to-end suite on a
# plain build and on an ASan+UBSan build, the plain build against real servers
# (nginx, squid, tinyproxy), each fuzz target briefly from its seed corpus, and
# the end-to-end suite against the armhf build under qemu; then the release
# checks (lintian, reproducible package, source tarball, installation).
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh --arm

jobs=$(nproc)
summary=()
note() { summary+=("$1"); }

configure() {  # configure <dir> <cmake options...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DZELK_WERROR=ON "$@" >/dev/null
}

unit_and_e2e() {  # unit_and_e2e <label> <build dir>
  local label=$1 dir=$2 log
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j "$jobs") | tee "$log"
  note "$label unit: $(grep -E 'tests passed|tests failed' "$log" | tail -1)"
  ZELK_BIN=$root/$dir/src/zelk /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/e2e | tee "$log"
  note "$label e2e: $(tail -1 "$log")"
  rm -f "$log"
}

script_stage() {  # script_stage <title> <summary prefix> <command...>: its last line goes to the summary
  local title=$1 prefix=$2 log; shift 2
  echo "== $title"
  log=$(mktemp)
  "$@" | tee "$log"
  note "$prefix$(tail -1 "$log")"
  rm -f "$log"
}

echo "== format"
scripts/format.sh --check
note "format: every C++ source as .clang-format has it"

echo "== plain build"
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build
unit_and_e2e plain build

script_stage "real servers: nginx, squid and tinyproxy" "real servers: " tests/real/run.sh build/src/zelk

echo "== ASan+UBSan build"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON
cmake --build build-asan
# ZELK_SANITIZED: the e2e suite skips what cannot run under ASan (address-space limits).
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ZELK_SANITIZED=1 unit_and_e2e sanitized build-asan

echo "== fuzz targets"
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_FUZZ=ON -DZELK_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build-fuzz
fuzz_seconds=${ZELK_FUZZ_SECONDS:-10}
fuzzed=0
for target in $(find build-fuzz -type f -name '*_fuzz' -perm -u+x | sort); do
  name=$(basename "$target")
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "-- $name (${fuzz_seconds}s)"
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" 2>&1 | tail -2
  rm -rf "$corpus"
  fuzzed=$((fuzzed + 1))
done
note "fuzz: $fuzzed targets ran ${fuzz_seconds}s each without a finding"

script_stage "armhf build under qemu" "armhf e2e: " scripts/test-arm.sh
script_stage "release: source tarball, reproducible package, installation" "" scripts/test-release.sh

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
