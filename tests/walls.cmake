# The editor and the run-time reach the world only through the simulated PC:
# their include lines and the symbols their libraries call are checked on
# every build; the hosts reach the machine only through the seam's accessors
# (cmake/check_walls.cmake).
if(CMAKE_NM)
  foreach(layer editor runtime)
    add_test(NAME walls.${layer}
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLAYER=${layer}
                     -DSOURCES=${PROJECT_SOURCE_DIR}/${layer} -DLIBRARY=$<TARGET_FILE:ulpa_${layer}>
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_walls.cmake)
  endforeach()

  add_test(NAME walls.hosts
           COMMAND ${CMAKE_COMMAND} -DLAYER=host
                   "-DSOURCES=${PROJECT_SOURCE_DIR}/hosts/sdl;${PROJECT_SOURCE_DIR}/hosts/sim;${PROJECT_SOURCE_DIR}/hosts/web"
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_walls.cmake)
  add_test(NAME walls.check_sees_a_host_reach_in
           COMMAND ${CMAKE_COMMAND} -DLAYER=host -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/data/walls/host
                   "-DEXPECT=^pc.vga$;^pc.mouse$;^pc_->console_redirected$;^pc.keyboard$"
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_walls.cmake)

  # A library that breaks every wall, to show that the check sees each breach.
  add_library(walls_fixture STATIC data/walls/reaches_outside.cpp)
  add_test(NAME walls.check_sees_each_breach
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLAYER=runtime
                   -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/data/walls -DLIBRARY=$<TARGET_FILE:walls_fixture>
                   "-DEXPECT=^cstdio$;^iostream$;^unistd.h$;^SDL.h$;^editor/state.h$;^hosts/sdl/;^fopen$;^fclose$;^write$;^exit$;^SDL_Init$;^_ZSt4cout$;basic_ostream"
                   -P ${PROJECT_SOURCE_DIR}/cmake/check_walls.cmake)
endif()
