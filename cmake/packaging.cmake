# Installation, Debian packages and the source release.
#
# `cmake --install <build>` installs the program, its manual page, its shell completion
# scripts, the copyright file and the changelog; `cpack -G DEB` in a build directory
# makes zelk_<version>_<arch>.deb for the architecture of that build (amd64 for a host
# build, armhf or arm64 for a build with cmake/toolchain-armhf.cmake or
# cmake/toolchain-arm64.cmake). Packages are reproducible:
# CPack dates every member with SOURCE_DATE_EPOCH, which defaults to the time of the last
# commit (cmake/cpack-options.cmake). `cmake --build <build> --target dist` makes
# <build>/zelk-<version>.tar.gz from the files committed at HEAD.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake)

set(zelk_maintainer "zelk maintainers <zelk@users.invalid>")
set(zelk_docs ${PROJECT_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${zelk_docs})

# zelk_gzip(<file>): replaces <file> by <file>.gz as Debian ships documentation: best
# compression, and neither the name nor a time stamp in the header (gzip -n), so that the
# same text always gives the same bytes.
find_program(ZELK_GZIP gzip REQUIRED)
function(zelk_gzip file)
  execute_process(COMMAND ${ZELK_GZIP} -9nf ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${rc}")
  endif()
endfunction()

# Manual page; redone when docs/zelk.1 changes. Its title line names the version.
set(zelk_manpage_source ${PROJECT_SOURCE_DIR}/docs/zelk.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zelk_manpage_source})
file(STRINGS ${zelk_manpage_source} zelk_manpage_title REGEX "^\\.TH ")
if(NOT zelk_manpage_title MATCHES "\"zelk ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "docs/zelk.1: the .TH line must name \"zelk ${PROJECT_VERSION}\": "
                      "${zelk_manpage_title}")
endif()
file(COPY_FILE ${zelk_manpage_source} ${zelk_docs}/zelk.1)
zelk_gzip(${zelk_docs}/zelk.1)
install(FILES ${zelk_docs}/zelk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Copyright file in Debian's machine-readable form, made from LICENSE (the MIT licence,
# which Debian calls Expat).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE zelk_license)
if(NOT zelk_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line followed by the licence text")
endif()
set(zelk_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" zelk_license_text)
string(REGEX REPLACE "\n\n" "\n.\n" zelk_license_text "${zelk_license_text}")
string(REPLACE "\n" "\n " zelk_license_text "${zelk_license_text}")
file(WRITE ${zelk_docs}/copyright "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${zelk_maintainer}

Files: *
Copyright: ${zelk_copyright_holders}
License: Expat
 ${zelk_license_text}
")

# Debian changelog, made from CHANGELOG.md; its newest release must be PROJECT_VERSION.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
zelk_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_NAME} ${PROJECT_VERSION}
                      "${zelk_maintainer}" ${zelk_docs}/changelog)
zelk_gzip(${zelk_docs}/changelog)
install(FILES ${zelk_docs}/copyright ${zelk_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Shell completion scripts, written by the built program itself (through the emulator
# when cross-compiling). A script that cannot be generated is not installed. Sanitizer
# and fuzz builds are never shipped and skip this step.
set(zelk_completions ${PROJECT_BINARY_DIR}/completions)
if((NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
   AND NOT ZELK_SANITIZE AND NOT ZELK_FUZZ)
  add_custom_command(
    OUTPUT ${zelk_completions}/stamp
    BYPRODUCTS ${zelk_completions}/zelk.bash ${zelk_completions}/_zelk
               ${zelk_completions}/zelk.fish
    COMMAND ${CMAKE_COMMAND} -DZELK=$<TARGET_FILE:zelk>
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DOUT=${zelk_completions}
            -P ${PROJECT_SOURCE_DIR}/cmake/completions.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${zelk_completions}/stamp
    DEPENDS zelk ${PROJECT_SOURCE_DIR}/cmake/completions.cmake
    COMMENT "Generating shell completion scripts"
    VERBATIM)
  add_custom_target(zelk_completions ALL DEPENDS ${zelk_completions}/stamp)
endif()
install(FILES ${zelk_completions}/zelk.bash OPTIONAL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zelk)
install(FILES ${zelk_completions}/_zelk OPTIONAL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${zelk_completions}/zelk.fish OPTIONAL
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description as the control file shows it: lines within 72 columns.
set(CPACK_PACKAGE_DESCRIPTION "\
zelk fetches downloads, details, file lists and catalogues from the
Ulvenor online service and runs its AQL searches. Made for CI/CD
pipelines: every successful command prints one line of compact JSON,
and every failure exits with status 1.")
set(CPACK_PACKAGE_CONTACT "${zelk_maintainer}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Read by cpack: dates the package's members (SOURCE_DATE_EPOCH).
set(CPACK_ZELK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)

# Architecture of the package: that of the target triplet when cross-compiling,
# otherwise dpkg's own (CPack's default).
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE zelk_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE zelk_deb_arch_rc)
  if(NOT zelk_deb_arch_rc EQUAL 0 OR NOT zelk_deb_arch)
    # Without dpkg-dev: the triplets this project cross-builds for.
    set(zelk_deb_arches arm-linux-gnueabihf armhf aarch64-linux-gnu arm64 x86_64-linux-gnu amd64)
    list(FIND zelk_deb_arches ${CMAKE_LIBRARY_ARCHITECTURE} zelk_triplet_at)
    if(zelk_triplet_at GREATER_EQUAL 0)
      math(EXPR zelk_triplet_at "${zelk_triplet_at} + 1")
      list(GET zelk_deb_arches ${zelk_triplet_at} zelk_deb_arch)
    endif()
  endif()
  if(zelk_deb_arch)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${zelk_deb_arch})
  endif()
endif()

# Runtime dependencies: dpkg-shlibdeps finds the libraries the program links (libc6,
# libstdc++6, libgcc-s1, ...). libcurl and zlib are opened at request time, and libyaml
# when a YAML file is read, so they are invisible to it: declare them here, libcurl at
# least in the version built against.
find_program(ZELK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZELK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(zelk_linked_depends "")
else()
  # Without dpkg-dev: what the program links, as Debian 12 names and versions it
  # (with the C++ runtime and libgcc linked in, libgcc's unwinder needs the C
  # library's _dl_find_object).
  if(ZELK_LINK_STATIC)
    set(zelk_linked_depends ", libc6 (>= 2.35)")
  else()
    set(zelk_linked_depends ", libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 11)")
  endif()
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --modversion libcurl
                  OUTPUT_VARIABLE zelk_curl_version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(zelk_curl_version)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${zelk_curl_version}), zlib1g, libyaml-0-2${zelk_linked_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, zlib1g, libyaml-0-2${zelk_linked_depends}")
endif()
# HTTPS needs the system's trusted root certificates.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")

include(CPack)

# Source release: zelk-<version>.tar.gz of the files committed at HEAD, under the
# directory zelk-<version>/, dated with the commit's time. Only in a git checkout.
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  set(zelk_dist ${PROJECT_NAME}-${PROJECT_VERSION})
  add_custom_target(dist
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=tar.gz
            --prefix=${zelk_dist}/ -o ${PROJECT_BINARY_DIR}/${zelk_dist}.tar.gz HEAD
    COMMENT "Making ${zelk_dist}.tar.gz from HEAD"
    VERBATIM)
endif()
