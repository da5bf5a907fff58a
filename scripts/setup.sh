#!/usr/bin/env bash
# Installs the Debian packages zelk needs to build and test, when they are missing.
# Idempotent and quiet. Usage: scripts/setup.sh [--arm]
#   --arm  also install the armhf and arm64 cross toolchains, their libraries and
#          qemu-user.
set -euo pipefail

base=(cmake ninja-build g++ pkg-config
      libcurl4-openssl-dev libyaml-dev libtomlplusplus-dev libgtest-dev libbenchmark-dev
      python3 python3-pytest python3-cryptography python3-h2
      clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
      bash bash-completion zsh fish
      hyperfine jq bc time valgrind curl ca-certificates man-db file dpkg-dev
      nginx-light apache2 squid tinyproxy util-linux iproute2 git lintian)
arm=(g++-arm-linux-gnueabihf qemu-user
     libcurl4-openssl-dev:armhf libyaml-dev:armhf libtomlplusplus-dev:armhf libgtest-dev:armhf
     g++-aarch64-linux-gnu
     libcurl4-openssl-dev:arm64 libyaml-dev:arm64 libtomlplusplus-dev:arm64 libgtest-dev:arm64)

want=("${base[@]}")
if [[ "${1:-}" == "--arm" ]]; then
  want+=("${arm[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
for arch in armhf arm64; do
  if printf '%s\n' "${missing[@]}" | grep -q ":$arch\$"; then
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      "${sudo[@]}" dpkg --add-architecture "$arch"
    fi
  fi
done
export DEBIAN_FRONTEND=noninteractive
# The test servers run only from the tests' own configurations: keep the packages'
# system services from starting while they are installed (a policy layer that
# refuses every start, unless the machine has one already).
policy=/usr/sbin/policy-rc.d
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod 755 "$policy"
  trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi
echo "setup: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq >/dev/null
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
