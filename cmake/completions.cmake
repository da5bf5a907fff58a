# Writes zelk's shell completion scripts by running the built program.
# Script mode: cmake -DZELK=<program> [-DEMULATOR=<runner;args>] -DOUT=<dir> -P completions.cmake
# Produces <dir>/zelk.bash, <dir>/_zelk and <dir>/zelk.fish. A shell whose script cannot be
# generated is left out (its file removed) with a warning, so the build still succeeds.
cmake_minimum_required(VERSION 3.25)

if(NOT ZELK OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DZELK=<program> -DOUT=<dir> -P completions.cmake")
endif()
file(MAKE_DIRECTORY "${OUT}")

# shell -> file name where that shell's completion loader looks for it.
set(files bash zelk.bash zsh _zelk fish zelk.fish)
while(files)
  list(POP_FRONT files shell name)
  set(target "${OUT}/${name}")
  # --config keeps the run independent of HOME and of any configuration file.
  execute_process(
    COMMAND ${EMULATOR} "${ZELK}" --config /dev/null completion ${shell}
    OUTPUT_FILE "${target}.tmp"
    ERROR_VARIABLE err
    RESULT_VARIABLE rc
    TIMEOUT 120)
  file(SIZE "${target}.tmp" size)
  if(rc EQUAL 0 AND size GREATER 0)
    file(RENAME "${target}.tmp" "${target}")
  else()
    file(REMOVE "${target}.tmp" "${target}")
    string(STRIP "${err}" err)
    message(WARNING "zelk: no ${shell} completion script (status ${rc}): ${err}")
  endif()
endwhile()
