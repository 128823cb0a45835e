# ulpa-view's window under an X server of its own; the X tools of the
# editor's window tests (window.cmake) serve here as well.
if(NOT TARGET ulpa_host_sdl)
  return()
endif()
foreach(case key close overflow nodisplay)
  add_test(NAME viewer_window.${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/viewer_window_test.sh ${case}
      $<TARGET_FILE:ulpa-view> $<TARGET_FILE:xwd_probe> $<TARGET_FILE:x_close> $<TARGET_FILE:shot_compare>
      ${CMAKE_CURRENT_BINARY_DIR}/window)
  set_tests_properties(viewer_window.${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
