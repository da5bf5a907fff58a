# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE).
#
# Reproducible packages: CPack dates every member of a .deb with SOURCE_DATE_EPOCH. When
# the caller has not set it, take the time of the last commit, or, outside a git checkout
# (an unpacked source release), the time of the sources, which git archive dates with
# that same commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_ZELK_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE zelk_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE zelk_epoch_rc)
  if(NOT zelk_epoch_rc EQUAL 0 OR NOT zelk_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CPACK_ZELK_SOURCE_DIR}/CMakeLists.txt" zelk_epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${zelk_epoch}")
endif()
