# ulpa-convert's tests live in the one test program; they need the path of
# the built ulpa-convert.
target_compile_definitions(ulpa_tests PRIVATE ULPA_CONVERT_BINARY="$<TARGET_FILE:ulpa-convert>")
add_dependencies(ulpa_tests ulpa-convert)
# What ulpa-convert holds in memory at most, measured from outside it.
add_executable(peak_memory peak_memory.cpp)
target_compile_definitions(ulpa_tests PRIVATE ULPA_PEAK_MEMORY_BINARY="$<TARGET_FILE:peak_memory>")
add_dependencies(ulpa_tests peak_memory)

# PNG in and out on the page, in headless Chromium, against ulpa-sim and
# ulpa-convert.
if(ULPA_WEB_DIR AND TARGET ulpa-sim)
  find_program(ULPA_NODE node REQUIRED)
  add_test(NAME web.png
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/png_test.mjs
      ${ULPA_WEB_DIR} $<TARGET_FILE:ulpa-sim> $<TARGET_FILE:ulpa-convert> ${CMAKE_CURRENT_BINARY_DIR}/web-png)
  set_tests_properties(web.png PROPERTIES TIMEOUT 120)
endif()
