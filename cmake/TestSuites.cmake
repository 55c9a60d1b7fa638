# kvx_add_test_suites(target label environment...): one CTest test per GoogleTest suite of a
# test program, running that suite's tests in one process. A process per test spent most of the
# run starting programs and graphics contexts; a suite still fails on its own and shows its
# failing tests by name. The suites are listed when CTest starts, so new tests need no configure.
# Each suite runs its tests shuffled: the run prints its seed, and a failed one ends with the
# flags that replay its order (tests/support/TestStateListener.cpp). Each is labelled "suite" too:
# the optimised build's run (./test.sh) leaves them out and runs each program whole instead.
function(kvx_add_test_suites target label)
  set(environment ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "
execute_process(
  COMMAND \"${CMAKE_COMMAND}\" -E env ${environment} \"$<TARGET_FILE:${target}>\" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  # A program that cannot even list its tests still appears, and fails.
  add_test(\"${label}/listing\" \"$<TARGET_FILE:${target}>\" --gtest_list_tests)
  return()
endif()
# Parameter values printed after a test's name may hold anything, list separators included.
string(REPLACE \";\" \",\" listing \"\${listing}\")
string(REPLACE \"\\n\" \";\" lines \"\${listing}\")
foreach(line IN LISTS lines)
  if(line MATCHES \"^([A-Za-z0-9_/]+)\\\\.\")
    set(suite \"\${CMAKE_MATCH_1}\")
  else()
    continue()
  endif()
  if(NOT suite MATCHES \"^DISABLED_\")
    add_test(\"${label}/\${suite}\" \"$<TARGET_FILE:${target}>\" \"--gtest_filter=\${suite}.*\" --gtest_shuffle)
    set_tests_properties(\"${label}/\${suite}\" PROPERTIES LABELS \"${label};suite\" ENVIRONMENT \"${environment}\")
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
