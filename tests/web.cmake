# The web host: its browser-free part joins the unit tests; when a web build is
# given (ULPA_WEB_DIR, the page's folder in build-web), the page itself is
# tested in headless Chromium against ulpa-sim.
target_link_libraries(ulpa_tests PRIVATE ulpa_host_web)

set(ULPA_WEB_DIR "" CACHE PATH "The built web page (build-web/web), for its test in headless Chromium")
