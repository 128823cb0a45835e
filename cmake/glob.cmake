# ulpa_glob(VAR PATTERN): the files of one folder that PATTERN matches, the
# folder made a configure dependency. A file added to it or taken from it
# configures the build again at the next build, as file(GLOB CONFIGURE_DEPENDS)
# would; but ninja sees that from the folder's time, where CONFIGURE_DEPENDS
# runs a cmake process at every build, even one with nothing to do, which is
# most of the time `./build.sh run` takes before the window opens.
function(ulpa_glob out_var pattern)
  file(GLOB files ${pattern})
  get_filename_component(folder ${pattern} DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder})
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()
