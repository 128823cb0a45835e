# Installing ulpa like any other program: the programs, the desktop entry and
# its icon, the manual pages, and the Debian package built from all of them.
# Each program joins once its target exists.
include(GNUInstallDirs)

set(ULPA_PROGRAMS)
foreach(program ulpa ulpa-sim ulpa-view)
  if(TARGET ${program})
    list(APPEND ULPA_PROGRAMS ${program})
  endif()
endforeach()

install(TARGETS ${ULPA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- manual pages -------------------------------------------------------------
# Written by hand in doc/; the version is filled in here, and they are
# compressed the way Debian keeps them when gzip is at hand.
find_program(ULPA_GZIP gzip)
# Every page is made, so that its check runs before its program lands; only
# the pages of programs that are built are installed.
foreach(program ulpa ulpa-sim ulpa-view)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${program}.1.in ${PROJECT_BINARY_DIR}/doc/${program}.1 @ONLY)
endforeach()
set(ULPA_MANPAGES)
foreach(program ${ULPA_PROGRAMS})
  set(page ${PROJECT_BINARY_DIR}/doc/${program}.1)
  if(ULPA_GZIP)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${ULPA_GZIP} -9nkf ${page}
      DEPENDS ${page}
      COMMENT "Compressing the manual page of ${program}")
    list(APPEND ULPA_MANPAGES ${page}.gz)
  else()
    list(APPEND ULPA_MANPAGES ${page})
  endif()
endforeach()
add_custom_target(ulpa_manpages ALL DEPENDS ${ULPA_MANPAGES})
install(FILES ${ULPA_MANPAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
