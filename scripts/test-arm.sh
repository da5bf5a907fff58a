#!/usr/bin/env bash
# Tests the shipped target: cross-builds zelk for armhf (scripts/build-arm.sh), checks its
# Debian package with lintian and by its contents (and the amd64 one of build/ when that
# build exists), then runs the end-to-end suite against the armhf binary under qemu-user,
# with the multiarch armhf libraries under / as its sysroot. The last line printed is
# pytest's summary.
# Usage: scripts/test-arm.sh [extra pytest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
qemu=(qemu-arm -L /)

echo "-- cross build (build-arm)"
scripts/build-arm.sh -DZELK_WERROR=ON
bin=$root/build-arm/src/zelk
kind=$(file -b "$bin")
flags=$(readelf -h "$bin" | sed -n 's/^ *Flags: *//p')
case "$kind / $flags" in
  *"ARM, EABI5"*"hard-float ABI"*) echo "build-arm/src/zelk: ${kind%%, BuildID*}; $flags" ;;
  *) echo "build-arm/src/zelk is no ARM EABI5 hard-float program: $kind / $flags" >&2; exit 1 ;;
esac

# check_deb <build dir> <arch> <runner...>: makes the build's .deb with CPack and checks
# its metadata and contents, then runs the packaged program and renders its manual page.
check_deb() {
  local dir=$1 arch=$2; shift 2
  local log
  log=$(mktemp)
  (cd "$dir" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; return 1; }
  rm -f "$log"
  local deb
  deb=$(ls "$dir"/zelk_*_"$arch".deb)
  # Debian's own checks: any error or warning fails; notes (I:) are shown.
  local lint lint_rc=0
  lint=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || lint_rc=$?
  lint=$(grep -v '^running with root privileges' <<<"$lint" || true)
  if [[ $lint_rc -ne 0 ]]; then
    echo "$deb: lintian: $lint" >&2; return 1
  fi
  echo "$(basename "$deb"): lintian: no error, no warning${lint:+; notes:}"
  [[ -z $lint ]] || sed 's/^/  /' <<<"$lint"
  local fields depends
  fields=$(dpkg-deb -f "$deb" Package Architecture)
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $fields == $'Package: zelk\nArchitecture: '"$arch" ]] || {
    echo "$deb: wrong control fields: $fields" >&2; return 1; }
  local dep
  for dep in libcurl4 zlib1g libyaml-0-2 libc6; do
    [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || {
      echo "$deb: Depends lacks $dep: $depends" >&2; return 1; }
  done
  # The C++ runtime and libgcc are linked into the program.
  for dep in libstdc++6 libgcc-s1; do
    [[ ", $depends," != *", $dep "* && ", $depends," != *", $dep,"* ]] || {
      echo "$deb: Depends names $dep, which the program links in: $depends" >&2; return 1; }
  done
  local want=(./usr/bin/zelk ./usr/share/man/man1/zelk.1.gz ./usr/share/doc/zelk/copyright
              ./usr/share/doc/zelk/changelog.gz) shell file
  for shell in zelk.bash:./usr/share/bash-completion/completions/zelk \
               _zelk:./usr/share/zsh/vendor-completions/_zelk \
               zelk.fish:./usr/share/fish/vendor_completions.d/zelk.fish; do
    # A completion script is shipped whenever the build could generate it.
    [[ -s $dir/completions/${shell%%:*} ]] && want+=("${shell#*:}")
  done
  local contents
  contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  for file in "${want[@]}"; do
    grep -qxF "$file" <<<"$contents" || { echo "$deb: $file missing" >&2; return 1; }
  done
  local tree
  tree=$(mktemp -d)
  dpkg-deb -x "$deb" "$tree"
  "$@" "$tree/usr/bin/zelk" --help | grep -q '^Usage:$' || {
    echo "$deb: the packaged zelk does not run" >&2; rm -rf "$tree"; return 1; }
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -l "$tree/usr/share/man/man1/zelk.1.gz" 2>&1 >/dev/null)
  rm -rf "$tree"
  [[ -z $warnings ]] || { echo "$deb: manual page warnings: $warnings" >&2; return 1; }
  echo "$(basename "$deb"): ok (${#want[@]} files checked; Depends: $depends)"
}

echo "-- packages"
check_deb build-arm armhf "${qemu[@]}"
if [[ -x build/src/zelk ]]; then
  check_deb build "$(dpkg --print-architecture)" env
fi

echo "-- end-to-end suite under ${qemu[*]}"
ZELK_BIN=$bin ZELK_WRAPPER="${qemu[*]}" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/e2e "$@"
