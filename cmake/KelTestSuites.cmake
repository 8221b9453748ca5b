# kel_discover_suites(<target> FILTER <gtest filter> PROPERTIES <props...>)
#
# One ctest test a GoogleTest suite, where gtest_discover_tests makes one a
# case. Most cases of the game's tests take a fraction of a second, and the
# start and end of a sanitized test program (its libraries loaded, the leak
# check over every module's memory at exit) take about as long again: run one
# a case, the twelve hundred cases spent a third of the test run starting and
# ending programs. A suite's cases share a fixture and a theme, and run
# together in one program as they do when a developer runs the program by
# hand; a failing case is named in the suite's output.
#
# Like gtest_discover_tests in PRE_TEST mode, the suites are read from the
# program when ctest starts (the program may be newer than the build files).
# The test runs through the target's CROSSCOMPILING_EMULATOR (the home of its
# own, tests/isolated.sh) and tests/suite_status.sh, which reports a suite
# whose every case skipped itself as skipped (status 77), and any other run
# as it ended: a skipped case beside passing ones leaves the suite passed,
# and a failed case fails it.
set(_KEL_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KelTestSuitesAdd.cmake)

function(kel_discover_suites target)
  cmake_parse_arguments(arg "" "FILTER" "PROPERTIES" ${ARGN})
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(tests_file "${base}_tests.cmake")
  set(status_script "${CMAKE_SOURCE_DIR}/tests/suite_status.sh")
  string(CONCAT content
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${tests_file}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"${tests_file}\" IS_NEWER_THAN \"${_KEL_SUITES_SCRIPT}\")\n"
    "    include(\"${_KEL_SUITES_SCRIPT}\")\n"
    "    kel_add_suites(\n"
    "      EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
    "      EMULATOR [==[${emulator}]==]\n"
    "      STATUS [==[${status_script}]==]\n"
    "      FILTER [==[${arg_FILTER}]==]\n"
    "      PROPERTIES [==[${arg_PROPERTIES}]==]\n"
    "      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      OUT [==[${tests_file}]==])\n"
    "  endif()\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
