# The part of a cross toolchain file that every Debian multiarch target shares; the
# toolchain file sets CMAKE_SYSTEM_PROCESSOR, ZELK_CROSS_TRIPLET (the GNU triplet, which
# is also Debian's multiarch directory name) and ZELK_CROSS_QEMU (the qemu-user program
# that runs the target's programs here), then includes this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZELK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZELK_CROSS_TRIPLET}-g++)
# GCC notes on ARM that the passing of some structures changed in GCC 7.1 (9.1 on
# arm64) concern mixing objects from compilers older than that; everything here is
# built by one compiler.
set(CMAKE_C_FLAGS_INIT -Wno-psabi)
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Multiarch layout: the target's libraries live beside the host's ones under
# /usr/lib/<triplet> and their headers under /usr/include/<triplet>. The cross
# compiler searches both by itself; this makes find_library() and find_package() look
# in the target's directories and nowhere else for libraries.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELK_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${ZELK_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
    /usr/lib/x86_64-linux-gnu/cmake /usr/lib/x86_64-linux-gnu/pkgconfig)

# pkg-config must see the target's .pc files only (plus the architecture-independent ones).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZELK_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs built here run on this machine through qemu-user; the multiarch libraries
# under / are the target's sysroot (its dynamic loader is under /lib as well).
find_program(ZELK_QEMU ${ZELK_CROSS_QEMU})
if(ZELK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELK_QEMU} -L /)
endif()
