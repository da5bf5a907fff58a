# Cross-compiles zelk for 32-bit ARM Linux (Debian's armhf: ARMv7, EABI5, hard float)
# with Debian's g++-arm-linux-gnueabihf and the multiarch armhf -dev packages
# (libcurl4-openssl-dev:armhf, libyaml-dev:armhf, libtomlplusplus-dev:armhf, ...).
# Usage: cmake -S . -B build-arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(ZELK_ARM_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${ZELK_ARM_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZELK_ARM_TRIPLET}-g++)
# GCC notes on ARM that the passing of some structures changed in GCC 7.1 concern mixing
# objects from compilers older than that; everything here is built by one compiler.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Multiarch layout: the armhf libraries live beside the host's ones under
# /usr/lib/arm-linux-gnueabihf and their headers under /usr/include/arm-linux-gnueabihf.
# The cross compiler searches both by itself; this makes find_library() and
# find_package() look in the armhf directories and nowhere else for libraries.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELK_ARM_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${ZELK_ARM_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
    /usr/lib/x86_64-linux-gnu/cmake /usr/lib/x86_64-linux-gnu/pkgconfig)

# pkg-config must see the armhf .pc files only (plus the architecture-independent ones).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZELK_ARM_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs built here run on this machine through qemu-user; the multiarch libraries
# under / are the armhf sysroot (its dynamic loader is /lib/ld-linux-armhf.so.3).
find_program(ZELK_QEMU_ARM qemu-arm)
if(ZELK_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELK_QEMU_ARM} -L /)
endif()
