# Every folder under tests/ that holds .cpp files (but not tests/games or tests/fuzz) becomes one
# GoogleTest executable, test_<folder with / as _>, linked with the whole engine.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE QX_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
list(FILTER QX_TEST_SOURCES EXCLUDE REGEX "/tests/(games|fuzz|support|steam/fake)/")
set(QX_TEST_DIRS "")
foreach(src ${QX_TEST_SOURCES})
  get_filename_component(dir ${src} DIRECTORY)
  list(APPEND QX_TEST_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES QX_TEST_DIRS)

# tests/support: helpers shared by test executables (fakes, fixtures, the test assembler).
file(GLOB QX_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(qx_test_support STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp ${QX_TEST_SUPPORT})
target_include_directories(qx_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(qx_test_support PUBLIC qx_engine qx_deps GTest::gtest PRIVATE qx_warnings)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/source_dir.cpp PROPERTIES
  COMPILE_DEFINITIONS QX_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The main of the test executables: GoogleTest's, with a temporary directory per process.
add_library(qx_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/main/test_main.cpp)
target_link_libraries(qx_test_main PRIVATE qx_test_support qx_warnings)

set(QX_TEST_EXES "")
foreach(dir ${QX_TEST_DIRS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  list(APPEND QX_TEST_EXES $<TARGET_FILE:${name}>)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs} $<TARGET_OBJECTS:qx_test_main>)
  target_link_libraries(${name} PRIVATE qx_test_support qx_engine GTest::gtest GTest::gmock qx_warnings)
  # GoogleTest's headers cost about as much to compile as a test file itself: each executable
  # compiles them, with the standard headers most tests use, once.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>
    <cstring> <cmath> <cstdio> <cstdlib> <cstdint>)
  # With the headers precompiled, gcc 12 gives its known false bounds warnings (array-bounds,
  # stringop-overflow, -overread, restrict) about std::string's inlined copies in a few tests,
  # which would stop the build; the sanitizer lanes check the tests' bounds for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
      -Wno-stringop-overread -Wno-restrict)
  endif()
  # The test list is a product of the build: written when the executable is linked, never by a
  # test run, so that any number of ctest runs may read it side by side. Names leave the
  # parameter values out (each parameterised suite names its rows in words), so that two
  # listings of one executable give the same names.
  gtest_discover_tests(${name} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
    PROPERTIES LABELS unit ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
endforeach()

# The external-call test library: one generated C function per call signature
# (tests/extension/siglib). The extension tests and benchmark load it by path; the extension game
# test gets a copy beside its data file (products.txt).
find_program(QX_PYTHON3_FOR_SIGLIB python3 REQUIRED)
set(QX_SIGLIB_SOURCE ${CMAKE_BINARY_DIR}/extsiglib.c)
add_custom_command(OUTPUT ${QX_SIGLIB_SOURCE}
  COMMAND ${QX_PYTHON3_FOR_SIGLIB} ${CMAKE_SOURCE_DIR}/tests/extension/siglib/gen_siglib.py > ${QX_SIGLIB_SOURCE}
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/extension/siglib/gen_siglib.py)
add_library(qx_test_siglib MODULE ${QX_SIGLIB_SOURCE})
set_target_properties(qx_test_siglib PROPERTIES PREFIX "" OUTPUT_NAME extsiglib
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(TARGET test_extension)
  add_dependencies(test_extension qx_test_siglib)
  target_compile_definitions(test_extension PRIVATE QX_SIGLIB="$<TARGET_FILE:qx_test_siglib>")
endif()

# The photograph-like JPEG maker of tests/support/test_images as a program
# (tests/support/photo_jpeg): game test peers run it from the game directory (products.txt) to
# serve large photographs made at test time.
add_executable(photo_jpeg ${CMAKE_SOURCE_DIR}/tests/support/photo_jpeg/photo_jpeg_main.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/test_images.cpp)
target_include_directories(photo_jpeg PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(photo_jpeg PRIVATE JPEG::JPEG qx_warnings)
set_target_properties(photo_jpeg PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Its 8000 x 8000 image of noise that is slow to decode by its nature (84 MB), made once with the
# build rather than by each run of the game test that serves it (products.txt).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/noise_8000.jpg
  COMMAND photo_jpeg 8000 8000 noise 444 ${CMAKE_BINARY_DIR}/noise_8000.jpg
  DEPENDS photo_jpeg VERBATIM)
add_custom_target(noise_jpeg ALL DEPENDS ${CMAKE_BINARY_DIR}/noise_8000.jpg)

# The stand-in store client library (tests/steam/fake), built as "libsteam_api.so" in four
# variants: complete; without SteamAPI_InitFlat (noflat); without it and without
# SteamInternal_FindOrCreateUserInterface (old: interfaces through the client object); without the
# export SteamAPI_UnregisterCallResult (missing). The store client tests copy one beside a control
# file; the store game tests get one through products.txt.
set(QX_STEAM_FAKE_SOURCES ${CMAKE_SOURCE_DIR}/tests/steam/fake/steam_fake.cpp
    ${CMAKE_SOURCE_DIR}/tests/steam/fake/fake_interfaces.cpp)
foreach(variant complete noflat old missing)
  add_library(qx_test_steam_${variant} MODULE ${QX_STEAM_FAKE_SOURCES})
  target_link_libraries(qx_test_steam_${variant} PRIVATE qx_warnings ${CMAKE_DL_LIBS})
  set_target_properties(qx_test_steam_${variant} PROPERTIES OUTPUT_NAME steam_api
    CXX_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/steam_fake_${variant})
endforeach()
target_compile_definitions(qx_test_steam_noflat PRIVATE STEAM_FAKE_NO_INITFLAT)
target_compile_definitions(qx_test_steam_old PRIVATE STEAM_FAKE_NO_INITFLAT STEAM_FAKE_OLD)
target_compile_definitions(qx_test_steam_missing PRIVATE STEAM_FAKE_OMIT_UNREGISTER_CALL_RESULT)
if(TARGET test_steam)
  add_dependencies(test_steam qx_test_steam_complete qx_test_steam_noflat qx_test_steam_old qx_test_steam_missing)
  target_compile_definitions(test_steam PRIVATE
    QX_STEAM_FAKE="$<TARGET_FILE:qx_test_steam_complete>"
    QX_STEAM_FAKE_NOFLAT="$<TARGET_FILE:qx_test_steam_noflat>"
    QX_STEAM_FAKE_OLD="$<TARGET_FILE:qx_test_steam_old>"
    QX_STEAM_FAKE_MISSING="$<TARGET_FILE:qx_test_steam_missing>")
endif()

# Game tests: each folder in tests/games/ with a game.txt manifest is packed and run headless by
# tests/games/run_game_test.sh, once with source code and once with bytecode (when the packer
# supports it); a folder with an expected_oldexec.txt also runs on the tree interpreter. The
# optional files of a folder (runs with arguments, data files, expected save-area files, a peer
# process, dialog answers, ...) are read by the script itself (tests/games/README.md).
include(${CMAKE_SOURCE_DIR}/cmake/game_runs.cmake)
file(GLOB QX_GAME_DIRS CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/games/*)
foreach(gdir ${QX_GAME_DIRS})
  if(IS_DIRECTORY ${gdir} AND EXISTS ${gdir}/game.txt)
    get_filename_component(gname ${gdir} NAME)
    set(forms source bytecode)
    if(EXISTS ${gdir}/expected_oldexec.txt)
      list(APPEND forms oldexec)
    endif()
    # A test's limit grows with its runs (the lines of args.txt), and a game driven on a real X
    # server gets more: each of its runs starts a player on the X server and waits on its windows.
    # So a loaded machine stays well inside the limit.
    set(runs 1)
    if(EXISTS ${gdir}/args.txt)
      qx_game_runs(${gdir}/args.txt runs)
    endif()
    math(EXPR timeout "120 + 30 * (${runs} - 1)")
    if(EXISTS ${gdir}/display.txt)
      math(EXPR timeout "300 + 60 * (${runs} - 1)")
    endif()
    foreach(form ${forms})
      add_test(NAME game.${gname}.${form}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/games/run_game_test.sh
                $<TARGET_FILE:player> $<TARGET_FILE:gamepack> ${gdir} ${form})
      set_tests_properties(game.${gname}.${form} PROPERTIES LABELS game SKIP_RETURN_CODE 77 TIMEOUT ${timeout})
      # Games driven on a real X server (display.txt) carry the label display as well.
      if(EXISTS ${gdir}/display.txt)
        set_tests_properties(game.${gname}.${form} PROPERTIES LABELS "game;display")
      endif()
    endforeach()
  endif()
endforeach()

# Game tests that start the remote debugger's server use its fixed port one at a time.
foreach(form source bytecode)
  if(TEST game.net_debugger.${form})
    set_tests_properties(game.net_debugger.${form} PROPERTIES RESOURCE_LOCK debugger_port_6502)
  endif()
endforeach()

# The count of a game test's runs that its time limit follows, against a table of args.txt texts.
add_test(NAME game.runs_count COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/tests/cmake/game_runs_test.cmake)
set_tests_properties(game.runs_count PROPERTIES LABELS game TIMEOUT 60)

# The runner's own checks (PNG images compared by pixels, debug-log lines in order).
find_program(QX_PYTHON3 python3)
if(QX_PYTHON3)
  add_test(NAME game.check_tool COMMAND ${QX_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/games/game_check_test.py)
  set_tests_properties(game.check_tool PROPERTIES LABELS game TIMEOUT 60)
endif()

# What docs/scripting.md and README.md say of drawing, views, particles, random numbers and
# the player's options, held against the player: one test per case of the script.
if(QX_PYTHON3)
  foreach(case post_effect particles depth views random_numbers running_options)
    add_test(NAME tools.docs_examples.${case}
      COMMAND ${QX_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/tools/docs_examples_test.py
              $<TARGET_FILE:player> $<TARGET_FILE:gamepack> ${case})
    set_tests_properties(tools.docs_examples.${case} PROPERTIES LABELS game TIMEOUT 180)
  endforeach()
endif()

# The demo game of games/demo, packed and run headless for one second of steps.
foreach(form source bytecode)
  add_test(NAME game.demo.${form}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/games/run_demo_test.sh
            $<TARGET_FILE:player> $<TARGET_FILE:gamepack> ${CMAKE_SOURCE_DIR}/games/demo ${form})
  set_tests_properties(game.demo.${form} PROPERTIES LABELS game TIMEOUT 120)
endforeach()

# The layer check: its own cases on small trees, and the player's tree itself.
add_test(NAME scripts.check_layers_cases
  COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/check_layers_test.sh ${CMAKE_SOURCE_DIR}/scripts/check-layers)
set_tests_properties(scripts.check_layers_cases PROPERTIES LABELS unit TIMEOUT 60)

# The test names: every test executable lists the same names twice and names no parameterised
# case by its index alone; and the check itself on stand-in executables.
add_test(NAME scripts.test_names COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-test-names ${QX_TEST_EXES})
add_test(NAME scripts.check_test_names_cases
  COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/check_test_names_test.sh ${CMAKE_SOURCE_DIR}/scripts/check-test-names)
# The lanes' count of the tests they ran, on a small test folder of its own.
add_test(NAME scripts.ctest_lane_cases
  COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/ctest_lane_test.sh ${CMAKE_SOURCE_DIR}/scripts/ctest-lane)
# The shuffled whole runs' own cases, on stand-in executables.
add_test(NAME scripts.run_shuffled_cases
  COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/run_shuffled_test.sh ${CMAKE_SOURCE_DIR}/scripts/run-shuffled)
set_tests_properties(scripts.test_names scripts.check_test_names_cases scripts.ctest_lane_cases
  scripts.run_shuffled_cases PROPERTIES LABELS unit TIMEOUT 300)

# Every test executable run whole, all its tests in one process, in an order shuffled with a new
# seed each time (printed, with the command that replays a failure): a test that leans on the
# tests before it fails here. Labelled whole, not unit: it runs once, in the optimised build's
# run of every test, not again under the sanitizers. The longest test of that run, it is started
# first (its cost), beside the others.
add_test(NAME scripts.shuffled_whole COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-shuffled ${QX_TEST_EXES})
set_tests_properties(scripts.shuffled_whole PROPERTIES LABELS whole TIMEOUT 1800 COST 100000
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")

# No function or global variable is defined by two objects of the player's libraries (a stand-in
# left beside the real definition would otherwise be picked or dropped by link order); and the
# check itself, shown a library given twice.
get_property(QX_LIBRARIES GLOBAL PROPERTY QX_LIBRARIES)
set(QX_LIBRARY_FILES "")
foreach(lib ${QX_LIBRARIES})
  list(APPEND QX_LIBRARY_FILES $<TARGET_FILE:${lib}>)
endforeach()
add_test(NAME symbols.defined_once COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-symbols ${QX_LIBRARY_FILES})
add_test(NAME symbols.check_names_a_duplicate
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-symbols $<TARGET_FILE:qx_base> $<TARGET_FILE:qx_base>)
set_tests_properties(symbols.check_names_a_duplicate PROPERTIES
  PASS_REGULAR_EXPRESSION "Defined more than once:\n  [^\n]+\n      [^\n]*libqx_base\\.a:[a-z0-9_]+\\.cpp\\.o\n")
set_tests_properties(symbols.defined_once symbols.check_names_a_duplicate PROPERTIES LABELS unit)
add_test(NAME scripts.check_layers COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers)
set_tests_properties(scripts.check_layers PROPERTIES LABELS unit TIMEOUT 60)

# The packer's refusals of bad manifests: exit code and messages.
add_test(NAME tools.gamepack_errors
  COMMAND ${CMAKE_SOURCE_DIR}/tests/tools/gamepack_errors_test.sh $<TARGET_FILE:gamepack> $<TARGET_FILE:player>)
# About 130 packs, each of which starts the packer with the player's engine linked in: generous
# for a loaded machine.
set_tests_properties(tools.gamepack_errors PROPERTIES LABELS unit TIMEOUT 600)
