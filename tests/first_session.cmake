# The README's first session, followed on a fresh clone of the last commit:
# its `./build.sh run` builds the four programs there, about half a minute of
# one core's work, beside the other tests.
if(NOT ULPA_WINDOW)
  return()
endif()
add_test(NAME readme.first_session
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/first_session_test.sh $<TARGET_FILE:xwd_probe>)
set_tests_properties(readme.first_session PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
