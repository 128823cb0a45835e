# The editor, the run-time, the picture format and the viewer reach the world
# only through the simulated PC: their include lines and the symbols their
# libraries call are checked on every build (cmake/check_walls.cmake). The
# session reads only the editor's record and knows neither SDL nor the
# browser. The
# hosts reach the machine only through machine/host.h, which the compiler
# holds (cmake/check_seam.cmake).
if(CMAKE_NM)
  foreach(layer editor runtime picture viewer session)
    add_test(NAME walls.${layer}
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLAYER=${layer}
                     -DSOURCES=${PROJECT_SOURCE_DIR}/${layer} -DLIBRARY=$<TARGET_FILE:ulpa_${layer}>
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_walls.cmake)
  endforeach()

  # A library that breaks every wall, to show that the check sees each breach,
  # whichever of the walled layers it stood in (the editor's own headers are
  # no breach for the editor, so it has no case here).
  add_library(walls_fixture STATIC data/walls/reaches_outside.cpp)
  foreach(layer runtime picture viewer)
    add_test(NAME walls.check_sees_each_breach.${layer}
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLAYER=${layer}
                     -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/data/walls -DLIBRARY=$<TARGET_FILE:walls_fixture>
                     "-DEXPECT=^cstdio$;^iostream$;^unistd.h$;^SDL.h$;^editor/state.h$;^hosts/sdl/;^fopen$;^fclose$;^write$;^exit$;^SDL_Init$;^_ZSt4cout$;basic_ostream"
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_walls.cmake)
  endforeach()
  # Files and streams are the session's to use; the rest of the editor, the
  # hosts and the display are not.
  add_test(NAME walls.check_sees_each_breach.session
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLAYER=session
                   -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/data/walls -DLIBRARY=$<TARGET_FILE:walls_fixture>
                   "-DEXPECT=^SDL.h$;^emscripten.h$;^editor/state.h$;^hosts/sdl/;^SDL_Init$;^emscripten_sleep$"
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_walls.cmake)
endif()

# Each way past the seam, as a host or the program's side would try it, and
# the error that stops it.
set(ULPA_SEAM_CASES
  "uses_the_seam|ON|compiles"
  "includes_the_machine|ON|only through machine/host.h"
  "writes_the_screen|ON|read-only"
  "reaches_a_member|ON|incomplete type"
  "program_pokes_the_state|OFF|private")
foreach(case ${ULPA_SEAM_CASES})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 fixture)
  list(GET fields 1 host)
  list(GET fields 2 expect)
  add_test(NAME walls.seam.${fixture}
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/data/walls/seam/${fixture}.cpp -DHOST=${host}
                   "-DEXPECT=${expect}" -P ${PROJECT_SOURCE_DIR}/cmake/check_seam.cmake)
endforeach()
