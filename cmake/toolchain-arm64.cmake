# Cross-compiles zelk for 64-bit ARM Linux (Debian's arm64: AArch64, little endian)
# with Debian's g++-aarch64-linux-gnu and the multiarch arm64 -dev packages
# (libcurl4-openssl-dev:arm64, libyaml-dev:arm64, libtomlplusplus-dev:arm64, ...).
# Usage: cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
# Programs built with it run here under qemu-aarch64 (dynamic loader /lib/ld-linux-aarch64.so.1).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZELK_CROSS_TRIPLET aarch64-linux-gnu)
set(ZELK_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch.cmake)
