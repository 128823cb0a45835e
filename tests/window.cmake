# The desktop front end: its pieces that need no window, as unit tests, and
# the real window under an X server of its own.
if(NOT ULPA_WINDOW)
  return()
endif()

ulpa_glob(ULPA_WINDOW_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/window/*_test.cpp)
add_executable(ulpa_window_tests ${ULPA_WINDOW_TEST_SOURCES})
target_link_libraries(ulpa_window_tests PRIVATE ulpa_editor ulpa_host_sdl GTest::gtest GTest::gtest_main)
gtest_discover_tests(ulpa_window_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)

find_package(X11 REQUIRED)
add_executable(xwd_probe window/xwd_probe.cpp)
target_link_libraries(xwd_probe PRIVATE PNG::PNG)
add_executable(x_close window/x_close.cpp)
target_link_libraries(x_close PRIVATE X11::X11)
# Bursts of input through XTest (libxtst-dev).
if(NOT TARGET X11::Xtst)
  message(FATAL_ERROR "The window tests need the XTest library (Debian: libxtst-dev)")
endif()
add_executable(x_burst window/x_burst.cpp)
target_link_libraries(x_burst PRIVATE X11::X11 X11::Xtst)

add_executable(late_x_error window/late_x_error.cpp)
target_link_libraries(late_x_error PRIVATE ulpa_host_sdl X11::X11)
add_test(NAME window.late_x_error
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/late_x_error.sh $<TARGET_FILE:late_x_error>)
set_tests_properties(window.late_x_error PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

foreach(case esc close nodisplay open lost lostprompt lostfailed lostbreak lostopen destroyed killed)
  add_test(NAME window.${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/window_test.sh ${case}
      $<TARGET_FILE:ulpa> $<TARGET_FILE:xwd_probe> $<TARGET_FILE:x_close> ${CMAKE_CURRENT_BINARY_DIR}/window)
  set_tests_properties(window.${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

add_executable(shot_compare window/shot_compare.cpp)
target_link_libraries(shot_compare PRIVATE PNG::PNG)
add_test(NAME window.same_as_sim
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/same_as_sim.sh
    $<TARGET_FILE:ulpa> $<TARGET_FILE:ulpa-sim> $<TARGET_FILE:xwd_probe> $<TARGET_FILE:shot_compare>
    ${CMAKE_CURRENT_BINARY_DIR}/window)
set_tests_properties(window.same_as_sim PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# Sessions recorded in the window, replayed by ulpa-sim.
foreach(case session open kill close undo new limit)
  add_test(NAME window.record_${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/record_test.sh ${case}
      $<TARGET_FILE:ulpa> $<TARGET_FILE:ulpa-sim> $<TARGET_FILE:xwd_probe> $<TARGET_FILE:shot_compare>
      ${CMAKE_CURRENT_BINARY_DIR}/window $<TARGET_FILE:x_close>)
  set_tests_properties(window.record_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

add_test(NAME window.frame
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/frame_test.sh
    $<TARGET_FILE:ulpa> $<TARGET_FILE:ulpa-sim> $<TARGET_FILE:xwd_probe> $<TARGET_FILE:shot_compare>)
set_tests_properties(window.frame PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# ulpa FILE.png: the PNG's picture, saved beside it, or refused before any window.
foreach(case new replaces refused)
  add_test(NAME window.png_${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/png_open_test.sh ${case}
      $<TARGET_FILE:ulpa> $<TARGET_FILE:ulpa-convert> $<TARGET_FILE:ulpa-view>)
  set_tests_properties(window.png_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

foreach(case saved new failed undo marks)
  add_test(NAME window.title_${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/title_test.sh ${case} $<TARGET_FILE:ulpa>)
  set_tests_properties(window.title_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

foreach(case clicks keys term)
  add_test(NAME window.burst_${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/burst_test.sh ${case} $<TARGET_FILE:ulpa> $<TARGET_FILE:x_burst>)
  set_tests_properties(window.burst_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

foreach(case maximised fullscreen)
  add_test(NAME window.fill_${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/fill_test.sh ${case}
      $<TARGET_FILE:ulpa> $<TARGET_FILE:ulpa-sim> $<TARGET_FILE:xwd_probe> $<TARGET_FILE:shot_compare>)
  set_tests_properties(window.fill_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# The recovery of a picture never saved, after each way the editor can end.
foreach(case esc close term hup int lost kill saved clean)
  add_test(NAME window.recovery_${case}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/window/recovery_test.sh ${case}
      $<TARGET_FILE:ulpa> $<TARGET_FILE:xwd_probe> $<TARGET_FILE:x_close>)
  set_tests_properties(window.recovery_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
