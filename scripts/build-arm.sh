#!/usr/bin/env bash
# Cross-builds zelk for 32-bit ARM Linux (armhf) into build-arm/ with Debian's
# g++-arm-linux-gnueabihf and the armhf libraries, installing them when missing.
# The binary is build-arm/src/zelk; run it here with: qemu-arm -L / build-arm/src/zelk
# Usage: scripts/build-arm.sh [extra cmake -D options]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --arm
cmake -S . -B build-arm -G Ninja -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake -DZELK_TESTS=OFF "$@" >/dev/null
cmake --build build-arm
