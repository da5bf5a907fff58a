#!/usr/bin/env bash
# Tests the ARM targets: cross-builds zelk for armhf (the shipped build) and arm64
# (scripts/build-arm.sh), checks each Debian package with lintian and by its contents
# (and the amd64 one of build/ when that build exists): the same files in every package,
# and the same bytes from a second build in another directory. Then runs the end-to-end
# suite against each binary under qemu-user, with the multiarch libraries under / as its
# sysroot; the two suites run side by side unless the job cap (ZELK_JOBS) is 1. The last
# line printed sums up both suites.
# Usage: scripts/test-arm.sh [armhf|arm64]... [extra pytest arguments]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${ZELK_JOBS:-$(nproc)}  # scripts/test.sh passes its job cap

targets=()
while [[ ${1:-} == armhf || ${1:-} == arm64 ]]; do targets+=("$1"); shift; done
[[ ${#targets[@]} -gt 0 ]] || targets=(armhf arm64)
declare -A dir=([armhf]=build-arm [arm64]=build-arm64)
declare -A qemu=([armhf]="qemu-arm -L /" [arm64]="qemu-aarch64 -L /")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check_elf <arch> <program>: the program is one for that target.
check_elf() {
  local arch=$1 bin=$2 kind flags
  kind=$(file -b "$bin")
  flags=$(readelf -h "$bin" | sed -n 's/^ *Flags: *//p')
  case "$arch: $kind / $flags" in
    "armhf: "*"32-bit LSB"*"ARM, EABI5"*"hard-float ABI"*) ;;
    "arm64: "*"64-bit LSB"*"ARM aarch64"*) ;;
    *) echo "$bin is no $arch program: $kind / $flags" >&2; return 1 ;;
  esac
  echo "$bin: ${kind%%, BuildID*}; $flags"
}

for arch in "${targets[@]}"; do
  echo "-- cross build for $arch (${dir[$arch]})"
  scripts/build-arm.sh "$arch" -DZELK_WERROR=ON
  check_elf "$arch" "${dir[$arch]}/src/zelk"
done

# make_deb <build dir>: makes the build's .deb with CPack and prints its path.
make_deb() {
  local dir=$1 log=$work/cpack.log
  (cd "$dir" && cpack -G DEB) >"$log" 2>&1 || { cat "$log" >&2; return 1; }
  ls "$dir"/zelk_*.deb
}

# check_deb <build dir> <arch> <runner...>: makes the build's .deb and checks its
# metadata and contents, then runs the packaged program and renders its manual page;
# the package's path joins debs.
check_deb() {
  local dir=$1 arch=$2; shift 2
  local deb
  deb=$(make_deb "$dir")
  [[ $deb == "$dir/zelk_"*"_$arch.deb" ]] || { echo "$dir: no $arch package: $deb" >&2; return 1; }
  debs+=("$deb")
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

# deb_listing <deb>: mode, owner and path of each member.
deb_listing() { dpkg-deb -c "$1" | awk '{print $1, $2, $NF}'; }

# check_same_files <deb> <deb>...: every package holds the same paths, with the same
# modes and owners, as the first.
check_same_files() {
  local first=$1 deb
  for deb in "${@:2}"; do
    diff <(deb_listing "$first") <(deb_listing "$deb") >&2 || {
      echo "$(basename "$deb") holds other files than $(basename "$first")" >&2; return 1; }
  done
  local names="${*##*/}"
  echo "the same $(deb_listing "$first" | wc -l) paths in ${names// /, }"
}

# check_reproducible <arch>: a second build of the same sources in another directory
# makes a byte-identical package.
check_reproducible() {
  local arch=$1 again=$work/${dir[$1]} deb sums
  ZELK_ARM_BUILD_DIR=$again scripts/build-arm.sh "$arch" >/dev/null
  deb=$(make_deb "$again")
  sums=$(sha256sum "${dir[$arch]}/$(basename "$deb")" "$deb" | awk '{print $1}' | sort -u)
  [[ $(wc -l <<<"$sums") -eq 1 ]] || {
    echo "$(basename "$deb"): a second build differs" >&2
    diff <(dpkg-deb -c "${dir[$arch]}/$(basename "$deb")") <(dpkg-deb -c "$deb") >&2 || true
    return 1; }
  echo "$(basename "$deb") reproducible: sha256 $sums twice"
}

echo "-- packages"
debs=()
for arch in "${targets[@]}"; do
  read -ra runner <<<"${qemu[$arch]}"
  check_deb "${dir[$arch]}" "$arch" "${runner[@]}"
done
if [[ -x build/src/zelk ]]; then
  check_deb build "$(dpkg --print-architecture)" env
fi
check_same_files "${debs[@]}"
for arch in "${targets[@]}"; do check_reproducible "$arch"; done

# e2e <arch> [pytest arguments]: the end-to-end suite against that build under qemu.
e2e() {
  local arch=$1; shift
  ZELK_BIN=$root/${dir[$arch]}/src/zelk ZELK_WRAPPER="${qemu[$arch]}" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/e2e "$@"
}
declare -A rc=() pid=()
if [[ $jobs -gt 1 && ${#targets[@]} -gt 1 ]]; then
  echo "-- end-to-end suites for ${targets[*]} under qemu, side by side"
  for arch in "${targets[@]}"; do
    e2e "$arch" "$@" >"$work/e2e-$arch.log" 2>&1 &
    pid[$arch]=$!
  done
  for arch in "${targets[@]}"; do
    rc[$arch]=0
    wait "${pid[$arch]}" || rc[$arch]=$?
    echo "-- end-to-end suite under ${qemu[$arch]}"
    cat "$work/e2e-$arch.log"
  done
else
  for arch in "${targets[@]}"; do
    echo "-- end-to-end suite under ${qemu[$arch]}"
    rc[$arch]=0
    e2e "$arch" "$@" | tee "$work/e2e-$arch.log" || rc[$arch]=$?
  done
fi
line=() failed=0
for arch in "${targets[@]}"; do
  line+=("$arch $(tail -1 "$work/e2e-$arch.log")")
  [[ ${rc[$arch]} -eq 0 ]] || failed=1
done
echo
printf -v summary '%s; ' "${line[@]}"
echo "${summary%; }"
exit "$failed"
