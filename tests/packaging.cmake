# Checks of what an install ships: the manual pages, the desktop entry, the
# icon, and the Debian package with everything in it.
find_program(ULPA_GROFF groff)
find_program(ULPA_LEXGROG lexgrog)
if(ULPA_GROFF)
  foreach(program ulpa ulpa-sim ulpa-view)
    add_test(NAME packaging.manpage.${program}
             COMMAND ${CMAKE_COMMAND} -DGROFF=${ULPA_GROFF} -DLEXGROG=${ULPA_LEXGROG}
                     -DPAGE=${PROJECT_BINARY_DIR}/doc/${program}.1 -DNAME=${program}
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_manpage.cmake)
  endforeach()
endif()
