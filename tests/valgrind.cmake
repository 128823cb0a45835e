# ulpa-sim under valgrind's memcheck: no invalid access and no leak on a normal
# run, the no-mouse path and a failure path.
find_program(VALGRIND valgrind)
if(VALGRIND AND NOT ULPA_SANITIZE)
  set(ULPA_VALGRIND_DIR ${CMAKE_CURRENT_BINARY_DIR}/valgrind)
  file(MAKE_DIRECTORY ${ULPA_VALGRIND_DIR})
  set(ULPA_VALGRIND ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=all
      --show-leak-kinds=all)
  add_test(NAME valgrind.normal_run
           COMMAND ${ULPA_VALGRIND} $<TARGET_FILE:ulpa-sim> ${CMAKE_CURRENT_SOURCE_DIR}/data/normal_run.txt
           WORKING_DIRECTORY ${ULPA_VALGRIND_DIR})
  add_test(NAME valgrind.no_mouse
           COMMAND ${ULPA_VALGRIND} $<TARGET_FILE:ulpa-sim> --no-mouse ${CMAKE_CURRENT_SOURCE_DIR}/data/normal_run.txt
           WORKING_DIRECTORY ${ULPA_VALGRIND_DIR})
  add_test(NAME valgrind.failure_report
           COMMAND ${ULPA_VALGRIND} $<TARGET_FILE:ulpa-sim> --no-vga ${CMAKE_CURRENT_SOURCE_DIR}/data/normal_run.txt
           WORKING_DIRECTORY ${ULPA_VALGRIND_DIR})
  # The failure path ends with exit code 255 by design; only valgrind's own code counts.
  set_tests_properties(valgrind.failure_report PROPERTIES PASS_REGULAR_EXPRESSION "Hit any key to return to system"
                       FAIL_REGULAR_EXPRESSION "==[0-9]+==")
endif()
