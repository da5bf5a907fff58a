# Installation and Debian packages.
#
# `cmake --install <build>` installs the program, its manual page and its shell completion
# scripts; `cpack -G DEB` in a build directory makes zelk_<version>_<arch>.deb for the
# architecture of that build (amd64 for a host build, armhf for a build with
# cmake/toolchain-armhf.cmake).
include(GNUInstallDirs)

# Manual page, compressed as Debian keeps them; redone when docs/zelk.1 changes.
set(zelk_manpage_source ${PROJECT_SOURCE_DIR}/docs/zelk.1)
set(zelk_manpage ${PROJECT_BINARY_DIR}/docs/zelk.1.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zelk_manpage_source})
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
file(ARCHIVE_CREATE OUTPUT ${zelk_manpage} PATHS ${zelk_manpage_source}
     FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
install(FILES ${zelk_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
set(CPACK_PACKAGE_DESCRIPTION "zelk fetches downloads, details, file lists and catalogues \
from the Ulvenor online\nservice and runs its AQL searches. Made for CI/CD pipelines: every \
successful\ncommand prints one line of compact JSON, and every failure exits with status 1.")
set(CPACK_PACKAGE_CONTACT "zelk maintainers <zelk@users.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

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
# libstdc++6, libgcc-s1, ...). libcurl and zlib are opened at request time and so are
# invisible to it: declare them here, libcurl at least in the version built against.
find_program(ZELK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZELK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(zelk_linked_depends "")
else()
  # Without dpkg-dev: what the program links, as Debian 12 names and versions it.
  set(zelk_linked_depends ", libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 11), libyaml-0-2")
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --modversion libcurl
                  OUTPUT_VARIABLE zelk_curl_version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(zelk_curl_version)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${zelk_curl_version}), zlib1g${zelk_linked_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, zlib1g${zelk_linked_depends}")
endif()
# HTTPS needs the system's trusted root certificates.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")

include(CPack)
