# Opening a saved picture is also tested on the window's program, whose
# refusals come before any window.
if(TARGET ulpa)
  target_compile_definitions(ulpa_tests PRIVATE ULPA_WINDOW_BINARY="$<TARGET_FILE:ulpa>")
  add_dependencies(ulpa_tests ulpa)
endif()

# The page's Open control and a dropped file, in headless Chromium, against
# ulpa-sim --open and ulpa-view --check.
if(ULPA_WEB_DIR AND TARGET ulpa-sim AND TARGET ulpa-view)
  find_program(ULPA_NODE node REQUIRED)
  add_test(NAME web.open
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/open_test.mjs
      ${ULPA_WEB_DIR} $<TARGET_FILE:ulpa-sim> $<TARGET_FILE:ulpa-view> ${CMAKE_CURRENT_BINARY_DIR}/web-open)
  set_tests_properties(web.open PROPERTIES TIMEOUT 120)
endif()
