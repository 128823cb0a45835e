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

# --- desktop entry and icon ---------------------------------------------------
# The icon is drawn by the editor itself: ulpa-sim paints the 16 colours in a
# frame with the arrow over them (desktop/icon.txt), and icongen cuts that
# square out of the shot and scales it to each size of the icon theme.
add_executable(icongen tools/icongen.cpp)
target_include_directories(icongen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(icongen PRIVATE PNG::PNG)

set(ULPA_ICON_DIR ${PROJECT_BINARY_DIR}/icon)
set(ULPA_ICON_SIZES 16 32 48 64 128 256)
file(MAKE_DIRECTORY ${ULPA_ICON_DIR})
add_custom_command(OUTPUT ${ULPA_ICON_DIR}/icon-screen.png
  COMMAND ulpa-sim ${PROJECT_SOURCE_DIR}/desktop/icon.txt
  WORKING_DIRECTORY ${ULPA_ICON_DIR}
  DEPENDS ulpa-sim ${PROJECT_SOURCE_DIR}/desktop/icon.txt
  COMMENT "Painting the icon with ulpa-sim")
set(ULPA_ICONS)
set(ULPA_ICONGEN_ARGS)
foreach(size ${ULPA_ICON_SIZES})
  set(icon ${ULPA_ICON_DIR}/hicolor/${size}x${size}/apps/ulpa.png)
  file(MAKE_DIRECTORY ${ULPA_ICON_DIR}/hicolor/${size}x${size}/apps)
  list(APPEND ULPA_ICONS ${icon})
  list(APPEND ULPA_ICONGEN_ARGS ${size} ${icon})
endforeach()
# The white frame round the 4 x 4 block of cells at (300, 140), 4 pixels of it.
add_custom_command(OUTPUT ${ULPA_ICONS}
  COMMAND icongen ${ULPA_ICON_DIR}/icon-screen.png 296 136 48 ${ULPA_ICONGEN_ARGS}
  DEPENDS icongen ${ULPA_ICON_DIR}/icon-screen.png
  COMMENT "Scaling the icon")
add_custom_target(ulpa_icon ALL DEPENDS ${ULPA_ICONS})

# The entry starts the editor, so it and its icon come with the editor.
if(TARGET ulpa)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/ulpa.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${ULPA_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# --- the Debian package -------------------------------------------------------
# cpack -G DEB in the build directory (./build.sh deb). Its dependencies come
# from the built programs through dpkg-shlibdeps, never from a list of ours.
set(ULPA_PACKAGE_MAINTAINER "Seed 427a8931 maintainers <maintainers@users.noreply.c-seed-427a8931.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ulpa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pixel-picture editor that saves its pictures as BASIC programs")
set(CPACK_PACKAGE_DESCRIPTION
    "Paint a picture of 64 x 44 square cells in 16 colours with the mouse, pick\n"
    "colours from a bar of swatches or from the picture, and save it as ulpa.bas,\n"
    "a BASIC program that draws the picture again.\n"
    ".\n"
    "The package holds the editor (ulpa), the same editor on a simulated PC driven\n"
    "by a script for repeatable drawing and screenshots (ulpa-sim), and, once\n"
    "built, a viewer of saved pictures (ulpa-view).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ULPA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# What the package test expects to find: the programs built in this tree.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/programs.txt "${ULPA_PROGRAMS}")
