# Runs with cmake -P: qx_game_runs against a table of args.txt texts and the runs each makes.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/game_runs.cmake)
set(file ${CMAKE_CURRENT_BINARY_DIR}/game_runs_test_args.txt)
set(failed 0)
# text, then the runs; "|" stands for a newline, "~" for a carriage return, "%" for a semicolon
# and "{" for an opening bracket (which the list itself would take).
set(cases
  "" 1
  "|" 1
  "-noerrors|" 1
  "-noerrors" 1
  "a|b" 2
  "a|b|" 2
  "a||" 2
  "||" 2
  "# runs: one, then two|a|b|" 2
  "  # indented comment|a|" 1
  "\t# tabbed comment|a|" 1
  "a|# between|b|" 2
  "a|b|# at the end" 2
  "# only a comment|" 1
  "a~|b~|" 2
  "x=#1|" 1
  "a%b {c|d|" 2)
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  list(GET cases ${i} text)
  math(EXPR j "${i} + 1")
  list(GET cases ${j} want)
  string(REPLACE "|" "\n" body "${text}")
  string(REPLACE "~" "\r" body "${body}")
  string(REPLACE "%" ";" body "${body}")
  string(REPLACE "{" "[" body "${body}")
  file(WRITE ${file} "${body}")
  qx_game_runs(${file} got)
  if(NOT got EQUAL want)
    message(SEND_ERROR "args.txt '${text}': ${got} runs, want ${want}")
    set(failed 1)
  endif()
endforeach()
file(REMOVE ${file})
