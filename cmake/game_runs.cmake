# qx_game_runs(<args.txt> <out var>): the number of runs a game test makes, as
# tests/games/run_game_test.sh counts them: every line of args.txt is a run (an empty one too, and
# a last line without its newline) except a comment, a line whose first non-blank character is
# "#"; a file without runs still makes one.
function(qx_game_runs file out)
  file(READ ${file} text)
  string(REPLACE "\r" "" text "${text}")
  # The list below splits at newlines only: a ";" or a bracket of an argument must not split it.
  string(REGEX REPLACE "[];[\\]" "_" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  set(runs 0)
  if(NOT text STREQUAL "")
    string(REPLACE "\n" ";" lines "${text}")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#")
        math(EXPR runs "${runs} + 1")
      endif()
    endforeach()
  endif()
  if(runs LESS 1)
    set(runs 1)
  endif()
  set(${out} ${runs} PARENT_SCOPE)
endfunction()
