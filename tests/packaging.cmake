# Checks of what an install ships: the manual pages, the desktop entry, the
# icon, and the Debian package with everything in it.
find_program(ULPA_GROFF groff)
find_program(ULPA_LEXGROG lexgrog)
if(ULPA_GROFF)
  foreach(program ulpa ulpa-sim ulpa-view ulpa-convert)
    add_test(NAME packaging.manpage.${program}
             COMMAND ${CMAKE_COMMAND} -DGROFF=${ULPA_GROFF} -DLEXGROG=${ULPA_LEXGROG}
                     -DPAGE=${PROJECT_BINARY_DIR}/doc/${program}.1 -DNAME=${program}
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_manpage.cmake)
  endforeach()
endif()

# The Debian package, built from this tree and unpacked into a scratch root. A
# package of a sanitizer build is not what anyone installs.
find_program(ULPA_DPKG dpkg)
find_program(ULPA_DPKG_DEB dpkg-deb)
find_program(ULPA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ULPA_SANITIZE)
elseif(NOT ULPA_DPKG OR NOT ULPA_DPKG_DEB OR NOT ULPA_DPKG_SHLIBDEPS)
  message(STATUS "No Debian package test: dpkg-shlibdeps not found (Debian package dpkg-dev)")
else()
  add_test(NAME packaging.deb
           COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
                   -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/packaging-deb
                   -DPROGRAMS_FILE=${PROJECT_BINARY_DIR}/packaging/programs.txt -DVERSION=${PROJECT_VERSION}
                   -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
                   -DDPKG=${ULPA_DPKG} -DDPKG_DEB=${ULPA_DPKG_DEB}
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_package.cmake)
  set_tests_properties(packaging.deb PROPERTIES TIMEOUT 120)
endif()

# The desktop entry by the freedesktop.org rules; any remark at all fails it.
find_program(ULPA_DESKTOP_FILE_VALIDATE desktop-file-validate)
if(ULPA_DESKTOP_FILE_VALIDATE)
  add_test(NAME packaging.desktop_entry
           COMMAND ${ULPA_DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/desktop/ulpa.desktop)
  set_tests_properties(packaging.desktop_entry PROPERTIES FAIL_REGULAR_EXPRESSION ".")
endif()

# The AppStream listing as cmake/packaging.cmake fills it in; any error or
# warning fails it.
find_program(ULPA_APPSTREAMCLI appstreamcli)
if(ULPA_APPSTREAMCLI)
  add_test(NAME packaging.metainfo
           COMMAND ${ULPA_APPSTREAMCLI} validate --no-net
                   ${PROJECT_BINARY_DIR}/desktop/example.c_seed_427a8931.ulpa.metainfo.xml)
endif()

# tests/icon_test.cpp reads the icons that the build paints.
target_compile_definitions(ulpa_tests PRIVATE ULPA_ICON_DIR="${PROJECT_BINARY_DIR}/icon/hicolor")
add_dependencies(ulpa_tests ulpa_icon)
