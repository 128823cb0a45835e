# The web host: its browser-free part joins the unit tests; when a web build is
# given (ULPA_WEB_DIR, the page's folder in build-web), the page itself is
# tested in headless Chromium against ulpa-sim.
target_link_libraries(ulpa_tests PRIVATE ulpa_host_web)

set(ULPA_WEB_DIR "" CACHE PATH "The built web page (build-web/web), for its test in headless Chromium")
if(ULPA_WEB_DIR AND TARGET ulpa-sim)
  if(NOT EXISTS ${ULPA_WEB_DIR}/index.html)
    message(FATAL_ERROR "ULPA_WEB_DIR=${ULPA_WEB_DIR} holds no built page: cmake --build --preset web first")
  endif()
  find_program(ULPA_NODE node REQUIRED)
  add_test(NAME web.page
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.mjs
      ${ULPA_WEB_DIR} $<TARGET_FILE:ulpa-sim> ${CMAKE_CURRENT_BINARY_DIR}/web)
  set_tests_properties(web.page PROPERTIES TIMEOUT 120)
endif()
