# Run by ctest when it starts (cmake/KelTestSuites.cmake): lists the cases of
# a test program that match FILTER and writes OUT, one test a suite whose
# command runs exactly those cases of it.
function(kel_add_suites)
  cmake_parse_arguments(arg "" "EXECUTABLE;STATUS;FILTER;WORKING_DIR;OUT" "EMULATOR;PROPERTIES" ${ARGN})
  # An empty filter matches no case: every case is "*".
  if("${arg_FILTER}" STREQUAL "")
    set(arg_FILTER "*")
  endif()
  execute_process(
    COMMAND ${arg_EMULATOR} "${arg_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${arg_FILTER}"
    WORKING_DIRECTORY "${arg_WORKING_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${arg_EXECUTABLE} (status ${result}):\n${output}")
  endif()
  # One line a suite ("Suite." or "Prefix/Suite.  # TypeParam = ...") or a
  # case ("  Case" or "  Case/0  # GetParam() = ..."); brackets and
  # semicolons of the comments are no part of a name, and go with them.
  string(REGEX REPLACE "[][;]" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Running main\\(\\)" OR line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE " +#.*" "" line "${line}")
    if(line MATCHES "^  +(.+)$")
      set(case "${CMAKE_MATCH_1}")
      if(suite STREQUAL "" OR suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${suite}" key)
      if(NOT DEFINED cases_${key})
        list(APPEND suites "${suite}")
        set(cases_${key} "")
      endif()
      list(APPEND cases_${key} "${suite}.${case}")
    else()
      string(REGEX REPLACE "\\.$" "" suite "${line}")
    endif()
  endforeach()

  set(emulator "")
  foreach(word IN LISTS arg_EMULATOR)
    string(APPEND emulator " [==[${word}]==]")
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(JOIN cases_${key} ":" filter)
    string(APPEND script
      "add_test([==[${suite}]==]${emulator} [==[${arg_STATUS}]==] [==[${arg_EXECUTABLE}]==] "
      "[==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${arg_WORKING_DIR}]==] "
      "SKIP_RETURN_CODE 77")
    foreach(word IN LISTS arg_PROPERTIES)
      string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${arg_OUT}" "${script}")
endfunction()
