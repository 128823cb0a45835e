# Installing ulpa like any other program: the programs, the desktop entry and
# its icon, the manual pages, and the Debian package built from all of them.
# Each program joins once its target exists.
include(GNUInstallDirs)

set(ULPA_PROGRAMS)
foreach(program ulpa ulpa-sim ulpa-view ulpa-convert)
  if(TARGET ${program})
    list(APPEND ULPA_PROGRAMS ${program})
  endif()
endforeach()

install(TARGETS ${ULPA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files that Debian keeps compressed (manual pages, the larger documents) are
# compressed the same way, without a name or time in them, when gzip is at
# hand. Sets OUT_VAR to the file to install.
find_program(ULPA_GZIP gzip)
function(ulpa_compressed file out_var)
  get_filename_component(name ${file} NAME)
  if(ULPA_GZIP)
    set(gz ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${PROJECT_BINARY_DIR}/compressed/${name}
      COMMAND ${ULPA_GZIP} -9nf ${PROJECT_BINARY_DIR}/compressed/${name}
      DEPENDS ${file}
      COMMENT "Compressing ${name}")
    set(${out_var} ${gz} PARENT_SCOPE)
  else()
    set(${out_var} ${file} PARENT_SCOPE)
  endif()
endfunction()

# --- manual pages -------------------------------------------------------------
# Written by hand in doc/; the version is filled in here.
# Every page is made, so that its check runs before its program lands; only
# the pages of programs that are built are installed.
foreach(program ulpa ulpa-sim ulpa-view ulpa-convert)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${program}.1.in ${PROJECT_BINARY_DIR}/doc/${program}.1 @ONLY)
endforeach()
set(ULPA_MANPAGES)
foreach(program ${ULPA_PROGRAMS})
  ulpa_compressed(${PROJECT_BINARY_DIR}/doc/${program}.1 page)
  list(APPEND ULPA_MANPAGES ${page})
endforeach()
add_custom_target(ulpa_manpages ALL DEPENDS ${ULPA_MANPAGES})
install(FILES ${ULPA_MANPAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- the documents: share/doc/ulpa ---------------------------------------------
# The changelog's latest entry is the release: it must be this version, and
# its date is the release date that software centres show.
set(ULPA_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${ULPA_CHANGELOG} ULPA_CHANGELOG_LINES)
list(GET ULPA_CHANGELOG_LINES 0 latest)
if(NOT latest MATCHES "^ulpa \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${latest}': add an entry for ${PROJECT_VERSION}")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line ${ULPA_CHANGELOG_LINES})
  if(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    string(LENGTH "${day}" digits)
    if(digits EQUAL 1)
      set(day 0${day})
    endif()
    if(month LESS 10)
      set(month 0${month})
    endif()
    set(ULPA_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT ULPA_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: the latest entry has no trailer line with its date")
endif()

# The licence of LICENSE, one space in, its paragraphs parted by " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(ULPA_LICENSE_TEXT " ${licence}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)

ulpa_compressed(${ULPA_CHANGELOG} ULPA_CHANGELOG_GZ)
add_custom_target(ulpa_docs ALL DEPENDS ${ULPA_CHANGELOG_GZ})
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${ULPA_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The README and every file it links to, each at its place beside it, so that
# its links resolve where it is installed: as they are, not compressed, since
# that is how a Markdown viewer follows them. The licence is the copyright
# file there. A link added to the README configures again and joins.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
# Square brackets group the items of a CMake list: the link text's are set
# aside first. Links to other sites (a scheme's colon) and within the page
# (#) stay out.
string(REPLACE "[" "<" readme "${readme}")
string(REPLACE "]" ">" readme "${readme}")
string(REGEX MATCHALL ">\\([^):#]+[)#]" links "${readme}")
list(REMOVE_DUPLICATES links)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
foreach(link ${links})
  string(REGEX REPLACE "^>\\((.*).$" "\\1" target "${link}")
  if(target STREQUAL "LICENSE")
    file(CREATE_LINK copyright ${PROJECT_BINARY_DIR}/packaging/LICENSE SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    continue()
  endif()
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${target} OR IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${target})
    message(FATAL_ERROR "README.md links to ${target}, which is no file of the source tree")
  endif()
  get_filename_component(folder ${target} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${target} DESTINATION ${CMAKE_INSTALL_DOCDIR}/${folder})
endforeach()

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

# The AppStream listing for software centres, named by its id.
set(ULPA_METAINFO ${PROJECT_BINARY_DIR}/desktop/example.c_seed_427a8931.ulpa.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/desktop/ulpa.metainfo.xml.in ${ULPA_METAINFO} @ONLY)

# The entry starts the editor, so it, its icon and its listing come with the
# editor.
if(TARGET ulpa)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/ulpa.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${ULPA_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${ULPA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# --- the Debian package -------------------------------------------------------
# cpack -G DEB in the build directory (./build.sh deb). Its dependencies come
# from the built programs through dpkg-shlibdeps, never from a list of ours.
set(ULPA_PACKAGE_MAINTAINER "Seed 427a8931 maintainers <maintainers@users.noreply.c-seed-427a8931.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ulpa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pixel-picture editor that saves pictures as BASIC programs")
# Lines that begin with a space are shown as they are: the list of programs.
string(CONCAT ULPA_DESCRIPTION_ulpa
    "  * ulpa, the editor in a window;\n")
string(CONCAT ULPA_DESCRIPTION_ulpa-sim
    "  * ulpa-sim, the same editor on a simulated PC, driven by a script, for\n"
    "    repeatable drawings and screenshots;\n")
string(CONCAT ULPA_DESCRIPTION_ulpa-view
    "  * ulpa-view, which shows what a saved ulpa.bas draws, in a window or as\n"
    "    a PNG file, without a BASIC interpreter;\n")
string(CONCAT ULPA_DESCRIPTION_ulpa-convert
    "  * ulpa-convert, which turns a PNG from any pixel editor into a picture\n"
    "    program, and a picture program into an indexed PNG of its cells.\n")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "ulpa is a small editor for pixel pictures: 64 x 44 square cells on a\n"
    "640 x 480 screen in 16 colours. Paint cells with the mouse, pick a colour\n"
    "from the bar of swatches or from the picture itself, and save the picture\n"
    "as ulpa.bas, a BASIC program that draws it again; open it later to go on\n"
    "painting.\n"
    ".\n"
    "The package holds:\n")
foreach(program ${ULPA_PROGRAMS})
  string(APPEND CPACK_PACKAGE_DESCRIPTION "${ULPA_DESCRIPTION_${program}}")
endforeach()
# CPack trims the last line, so the list is not last.
string(APPEND CPACK_PACKAGE_DESCRIPTION
    ".\n"
    "Each program has its manual page.")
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
