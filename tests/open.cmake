# Opening a saved picture is also tested on the window's program, whose
# refusals come before any window.
if(TARGET ulpa)
  target_compile_definitions(ulpa_tests PRIVATE ULPA_WINDOW_BINARY="$<TARGET_FILE:ulpa>")
  add_dependencies(ulpa_tests ulpa)
endif()
