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
  # A script asks the program for candidates with its completion-request word; anything
  # else (such as a help screen from a program without the shell command) is not a script.
  file(STRINGS "${target}.tmp" requests REGEX "__complete" LIMIT_COUNT 1)
  if(rc EQUAL 0 AND requests)
    file(RENAME "${target}.tmp" "${target}")
  else()
    file(REMOVE "${target}.tmp" "${target}")
    string(STRIP "${err}" err)
    if(rc EQUAL 0)
      set(err "its output is no completion script")
    endif()
    message(WARNING "zelk: no ${shell} completion script (status ${rc}): ${err}")
  endif()
endwhile()
