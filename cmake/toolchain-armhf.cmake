# Cross-compiles zelk for 32-bit ARM Linux (Debian's armhf: ARMv7, EABI5, hard float)
# with Debian's g++-arm-linux-gnueabihf and the multiarch armhf -dev packages
# (libcurl4-openssl-dev:armhf, libyaml-dev:armhf, libtomlplusplus-dev:armhf, ...).
# Usage: cmake -S . -B build-arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# Programs built with it run here under qemu-arm (dynamic loader /lib/ld-linux-armhf.so.3).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZELK_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZELK_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/multiarch.cmake)
