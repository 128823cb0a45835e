# The web host: its browser-free part joins the unit tests; when a web build is
# given (ULPA_WEB_DIR, the page's folder in build-web), the page itself is
# tested in headless Chromium against ulpa-sim.
target_link_libraries(ulpa_tests PRIVATE ulpa_host_web)

# The page's server needs no page: it serves a folder the test makes. Python
# comes with emscripten; without it there is no page to serve.
find_program(ULPA_PYTHON3 python3)
if(ULPA_PYTHON3)
  add_test(NAME web.serve COMMAND ${ULPA_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/web/serve_test.py)
  set_tests_properties(web.serve PROPERTIES TIMEOUT 60)
endif()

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
  # The touch controls on a phone, upright and on its side, against ulpa-sim.
  add_test(NAME web.phone
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/phone_test.mjs
      ${ULPA_WEB_DIR} $<TARGET_FILE:ulpa-sim> ${CMAKE_CURRENT_BINARY_DIR}/web-phone)
  set_tests_properties(web.phone PROPERTIES TIMEOUT 120)
  # The page's size, heading, controls, question, grid, Undo switch and New,
  # on two desktops and a phone both ways.
  add_test(NAME web.layout
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/layout_test.mjs ${ULPA_WEB_DIR})
  set_tests_properties(web.layout PROPERTIES TIMEOUT 120)
endif()

# A session recorded on the page, replayed by ulpa-sim.
if(ULPA_WEB_DIR AND TARGET ulpa-sim)
  add_test(NAME web.record
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/record_test.mjs
      ${ULPA_WEB_DIR} $<TARGET_FILE:ulpa-sim> ${CMAKE_CURRENT_BINARY_DIR}/web-record)
  set_tests_properties(web.record PROPERTIES TIMEOUT 120)
  # The page's Undo box, its keys and its sessions, against ulpa-sim.
  add_test(NAME web.undo
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/undo_test.mjs
      ${ULPA_WEB_DIR} $<TARGET_FILE:ulpa-sim> ${CMAKE_CURRENT_BINARY_DIR}/web-undo)
  set_tests_properties(web.undo PROPERTIES TIMEOUT 120)
  # The tab's title and its unsaved mark, with the window's shared session.
  add_test(NAME web.marks
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/marks_test.mjs
      ${ULPA_WEB_DIR} ${CMAKE_CURRENT_BINARY_DIR}/web-marks)
  set_tests_properties(web.marks PROPERTIES TIMEOUT 120)
  # The picture kept in the browser's storage: restored after a reload, a
  # closed tab and an end, forgotten on Start afresh, stale after a download.
  add_test(NAME web.recovery
    COMMAND ${ULPA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/recovery_test.mjs
      ${ULPA_WEB_DIR} ${CMAKE_CURRENT_BINARY_DIR}/web-recovery)
  set_tests_properties(web.recovery PROPERTIES TIMEOUT 120)
endif()
