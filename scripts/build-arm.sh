#!/usr/bin/env bash
# Cross-builds zelk for ARM Linux with Debian's cross compilers and the target's
# multiarch libraries, installing them when missing (scripts/setup.sh --arm):
#   armhf  32-bit ARM (the shipped build) into build-arm/, by cmake/toolchain-armhf.cmake;
#          run it here with: qemu-arm -L / build-arm/src/zelk
#   arm64  64-bit ARM into build-arm64/, by cmake/toolchain-arm64.cmake;
#          run it here with: qemu-aarch64 -L / build-arm64/src/zelk
# Usage: scripts/build-arm.sh [armhf|arm64] [extra cmake -D options]   (default: armhf)
#   ZELK_ARM_BUILD_DIR=DIR builds in DIR instead.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=armhf
case ${1:-} in
  armhf|arm64) arch=$1; shift ;;
esac
case $arch in
  armhf) dir=build-arm ;;
  arm64) dir=build-arm64 ;;
esac
dir=${ZELK_ARM_BUILD_DIR:-$dir}
scripts/setup.sh --arm
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch.cmake" -DZELK_TESTS=OFF "$@" >/dev/null
cmake --build "$dir"
