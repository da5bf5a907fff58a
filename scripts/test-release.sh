#!/usr/bin/env bash
# Tests zelk as a release, next to build/ (a Release build of this checkout, as
# scripts/test.sh makes it; lintian checks the packages in scripts/test-arm.sh):
#  - source release: `cmake --build build --target dist` makes zelk-VERSION.tar.gz of the
#    committed files; unpacked in an empty directory it builds and passes its unit tests;
#  - reproducible package: the amd64 .deb made in that second build directory is
#    byte-identical to the one of build/ (SOURCE_DATE_EPOCH: the last commit's time);
#  - installation: dpkg -i installs the package, zelk runs, man finds its page and
#    bash-completion loads its completion on demand; dpkg -r leaves nothing of it.
#    Where zelk (or a file of its package) is already on the machine, the installation
#    test is left out, except in CI (CI=true, a throwaway machine), where the old
#    package is removed first.
# Usage: scripts/test-release.sh  (as root or through sudo; the last line is a summary)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${ZELK_JOBS:-$(nproc)}  # scripts/test.sh passes its job cap
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
summary=()

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
arch=$(dpkg --print-architecture)
[[ -n $version && -x build/src/zelk ]] || { echo "test-release: no build in build/" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- source release"
cmake --build build --target dist
tarball=build/zelk-$version.tar.gz
diff <(git ls-files | sed "s|^|zelk-$version/|" | sort) \
     <(tar -tzf "$tarball" | grep -v '/$' | sort) || {
  echo "$tarball: its files are not the tracked files" >&2; exit 1; }
unpacked=$work/zelk-$version
tar -xzf "$tarball" -C "$work"
# The shared test corpora stay where the checkout's build found them.
testdata=$(sed -n 's/^ZELK_TESTDATA_DIR:PATH=//p' build/CMakeCache.txt)
cmake -S "$unpacked" -B "$unpacked/build" -G Ninja -DZELK_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Release -DZELK_TESTDATA_DIR="${testdata:-$root/../shared/testdata}" >/dev/null
cmake --build "$unpacked/build"
log=$work/ctest.log
(cd "$unpacked/build" && ctest --output-on-failure -j "$jobs") | tee "$log"
summary+=("$(basename "$tarball"): $(grep -E 'tests passed|tests failed' "$log" | tail -1)")

echo "-- reproducible package (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
deb=zelk_${version}_$arch.deb
for dir in build "$unpacked/build"; do
  (cd "$dir" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
done
sums=$(cd build && sha256sum "$deb"; cd "$unpacked/build" && sha256sum "$deb")
echo "$sums"
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  # build/ holds changes that are not committed, the source release does not.
  echo "working tree differs from HEAD: the two packages are not compared"
  summary+=("$deb: not compared (uncommitted changes)")
elif [[ $(awk '{print $1}' <<<"$sums" | sort -u | wc -l) -ne 1 ]]; then
  echo "$deb: the two builds differ" >&2
  diff <(dpkg-deb -c "build/$deb") <(dpkg-deb -c "$unpacked/build/$deb") >&2 || true
  exit 1
else
  summary+=("$deb reproducible: sha256 $(awk 'NR==1{print $1}' <<<"$sums") twice")
fi

echo "-- install and remove $deb"
# Paths of the package (directories without their trailing slash).
mapfile -t paths < <(dpkg-deb -c "build/$deb" | awk '{print substr($NF, 2)}' | sed 's|/$||')
present() {  # present: whether zelk's package or one of its files is on the machine
  local status path
  status=$(dpkg-query -W -f='${db:Status-Status}' zelk 2>/dev/null || true)
  [[ -n $status && $status != not-installed ]] && return 0
  for path in "${paths[@]}"; do
    [[ -n $path && ! -d $path && ( -e $path || -L $path ) ]] && return 0
  done
  return 1
}
if present && [[ ${CI:-} == true ]]; then
  echo "removing the zelk already on this machine (CI)"
  "${sudo[@]}" dpkg --purge zelk >/dev/null 2>&1 || true
  for path in "${paths[@]}"; do
    [[ -n $path && ! -d $path ]] && "${sudo[@]}" rm -f "$path"
  done
fi
if present; then
  echo "zelk is already on this machine: installation test left out (dpkg -r zelk to run it)"
  summary+=("install: left out, zelk is already installed here")
else
  existed=()
  for path in "${paths[@]}"; do
    if [[ -n $path && -e $path ]]; then existed+=("$path"); fi
  done
  trap '"${sudo[@]}" dpkg --purge zelk >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  "${sudo[@]}" dpkg -i "build/$deb"
  want='{"command":{"options":{},"query":["version","cli"]},"result":{"body":{"errors":[],"version":"'$version'"},"status":"done"}}'
  got=$(cd / && env -i HOME="$work" PATH=/usr/bin:/bin zelk version cli)
  [[ $got == "$want" ]] || { echo "installed zelk version cli: $got" >&2; exit 1; }
  page=$(env -i PATH=/usr/bin:/bin man -w zelk)
  [[ $page == /usr/share/man/man1/zelk.1.gz ]] || { echo "man -w zelk: $page" >&2; exit 1; }
  echo "zelk version cli: ok; man -w zelk: $page"
  python3 tests/package/bash_completes.py
  "${sudo[@]}" dpkg -r zelk
  status=$(dpkg-query -W -f='${db:Status-Status}' zelk 2>/dev/null || true)
  [[ -z $status || $status == not-installed ]] || {
    echo "after dpkg -r zelk, dpkg says: $status" >&2; exit 1; }
  left=()
  for path in "${paths[@]}"; do
    [[ -n $path ]] || continue
    [[ -e $path || -L $path ]] || continue
    # A directory that was there before (such as /usr/share/man/man1) stays.
    [[ -d $path ]] && printf '%s\n' "${existed[@]}" | grep -qxF "$path" && continue
    left+=("$path")
  done
  [[ ${#left[@]} -eq 0 ]] || { echo "left after dpkg -r zelk: ${left[*]}" >&2; exit 1; }
  trap 'rm -rf "$work"' EXIT
  echo "dpkg -r zelk: nothing left of its ${#paths[@]} paths"
  summary+=("installed, ran, completed in bash, removed without a trace")
fi

echo
line=$(printf '%s; ' "${summary[@]}")
echo "release: ${line%; }"
