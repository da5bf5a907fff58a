#!/usr/bin/env bash
# Checks the C++ sources' format, builds zelk and runs its tests, in stages:
#   format   every C++ source as .clang-format has it
#   plain    Release build: unit tests and the end-to-end suite
#   tidy     clang-tidy by .clang-tidy over the plain build's compile database (every
#            source but the unit tests'); any finding fails it
#   bench    each benchmark script once at a tiny size, on the plain build (figures
#            only: it fails when a benchmark no longer builds or runs)
#   real     the plain build against real servers (nginx, apache2, squid, tinyproxy)
#   asan     ASan+UBSan build: unit tests and the end-to-end suite
#   fuzz     each fuzz target briefly from its seed corpus (ZELK_FUZZ_SECONDS, 10 by default)
#   arm      the armhf and arm64 builds: their packages and the end-to-end suite
#            under qemu, and the start-up benchmark (tiny) of the armhf one
#   release  source tarball, reproducible package, installation
# With no stage named, every stage runs in this order, as CI runs it; named
# stages run in this order too, whatever order they are given in. A stage that
# needs the plain build (tidy, bench, real, release) builds it first when plain is not run.
# Usage: scripts/test.sh [-j N] [STAGE...]
#   -j N   at most N jobs at once for builds and tests (default: the number of cores)
# Examples: scripts/test.sh plain        scripts/test.sh -j 1 format plain real
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all_stages=(format plain tidy bench real asan fuzz arm release)
usage() { echo "usage: $0 [-j N] [${all_stages[*]}]..." >&2; exit 2; }
jobs=$(nproc)
declare -A wanted=()
while [[ $# -gt 0 ]]; do
  case $1 in
    -j) [[ $# -ge 2 ]] || usage; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *)
      [[ " ${all_stages[*]} " == *" $1 "* ]] || { echo "unknown stage: $1" >&2; usage; }
      wanted[$1]=1; shift ;;
  esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "the job cap is a positive number: $jobs" >&2; usage; }
if [[ ${#wanted[@]} -eq 0 ]]; then
  for stage in "${all_stages[@]}"; do wanted[$stage]=1; done
fi
wants() { [[ -n ${wanted[$1]:-} ]]; }
# The cap reaches every build and test run, the helper scripts' included.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs ZELK_JOBS=$jobs

if wants arm; then scripts/setup.sh --arm; else scripts/setup.sh; fi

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

plain_built=false
build_plain() {
  $plain_built && return
  echo "== plain build"
  configure build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j "$jobs"
  plain_built=true
}

if wants format; then
  echo "== format"
  scripts/format.sh --check
  note "format: every C++ source as .clang-format has it"
fi

if wants plain; then
  build_plain
  unit_and_e2e plain build
fi

if wants tidy; then
  build_plain
  echo "== clang-tidy"
  log=$(mktemp)
  started=$SECONDS
  if ! run-clang-tidy-14 -p build -j "$jobs" -quiet '^(?!.*_test\.cpp$).*/(src|bench)/' >"$log" 2>&1; then
    grep -v -e '^clang-tidy-14 ' -e 'warnings\{0,1\} generated\.$' "$log" >&2
    rm -f "$log"
    echo "clang-tidy: findings above" >&2
    exit 1
  fi
  note "tidy: $(grep -c '^clang-tidy-14 ' "$log") sources without a finding ($((SECONDS - started))s)"
  rm -f "$log"
fi

if wants bench; then
  build_plain
  echo "== benchmarks, once at a tiny size"
  ZELK_BENCH_ROUNDS=1 bench/json/run.sh 1
  ZELK_BENCH_RUNS=3 bench/startup.sh
  /usr/bin/python3 bench/http/bench.py --size-mib 1 --runs 1 --small-runs 1 --answer-mib 1
  /usr/bin/python3 bench/config.py --scale 0.1 --runs 1
  note "bench: bench/json/run.sh, bench/startup.sh, bench/http/bench.py and bench/config.py ran at a tiny size"
fi

if wants real; then
  build_plain
  script_stage "real servers: nginx, apache2, squid and tinyproxy" "real servers: " tests/real/run.sh build/src/zelk
fi

if wants asan; then
  echo "== ASan+UBSan build"
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DZELK_SANITIZE=ON
  cmake --build build-asan -j "$jobs"
  # ZELK_SANITIZED: the e2e suite skips what cannot run under ASan (address-space limits).
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ZELK_SANITIZED=1 unit_and_e2e sanitized build-asan
fi

if wants fuzz; then
  echo "== fuzz targets"
  configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_FUZZ=ON -DZELK_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build build-fuzz -j "$jobs"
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
fi

if wants arm; then
  started=$SECONDS
  script_stage "armhf and arm64 builds under qemu" "arm e2e: " scripts/test-arm.sh
  note "arm: $((SECONDS - started))s for the builds, packages and suites"
  ZELK_BENCH_RUNS=3 bench/startup-arm.sh
fi

if wants release; then
  build_plain
  script_stage "release: source tarball, reproducible package, installation" "" scripts/test-release.sh
fi

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
