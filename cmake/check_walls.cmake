# The walls around the editor, the run-time, the picture format and the
# viewer: they reach the world only through the simulated PC (the picture
# format not even through that: it is handed bytes), so that every host runs
# them unchanged and a whole run can happen in-process. Two looks, because
# either alone can be fooled: the include lines of the layer's sources, and
# the undefined symbols of its library (what the compiled code really calls,
# whatever header declared it).
#
#   cmake -DNM=nm -DLAYER=editor|runtime|picture|viewer|session -DSOURCES=dir[;dir...] [-DLIBRARY=lib.a]
#         [-DEXPECT=name;name...] -P check_walls.cmake
#
# Without EXPECT any breach fails. With EXPECT the check is run on a fixture
# that breaks the walls on purpose: it fails unless every expected name is
# among the breaches found, so that the check itself is known to see them.

cmake_minimum_required(VERSION 3.25)

# What each layer may include of the project: the layers below, never above,
# and of the machine only what a program on the old PC could reach, never a host.
# The picture format takes only the run-time's number and the number parser
# and text, to read the point size as the editor's number input reads it and
# write it as the export does. The editor and the viewer both stand on
# it and never on each other.
set(ALLOWED_editor "^(editor|picture|runtime)/")
set(ALLOWED_runtime "^(runtime/|machine/(machine|host|vga|keys|dos_errors|cp437)\\.h$)")
set(ALLOWED_picture "^(picture/|runtime/number(_parse|_text)?\\.h$)")
set(ALLOWED_viewer "^(viewer/|picture/|runtime/|machine/machine\\.h$)")
# The session stands between the editor and the hosts: of the editor it
# reads the picture of record and fills in the value the editor starts with,
# nothing else, and it knows no host. It reads the options' values as the
# picture format and the run-time's number parser read them. Unlike the
# layers below it, it may use files and streams (its saves' full paths, the
# recovery); only the display's services are closed to it.
set(ALLOWED_session
  "^(session/|editor/(record|start)\\.h$|picture/|runtime/number_parse\\.h$|machine/cp437\\.h$|ulpa_version\\.h$)")
if(NOT DEFINED ALLOWED_${LAYER})
  message(FATAL_ERROR "check_walls: unknown layer '${LAYER}'")
endif()

# System headers of files, processes, streams and the display.
set(FORBIDDEN_HEADERS
  "^(SDL|emscripten)"
  "^sys/"
  "^(unistd|fcntl|dirent|spawn|signal|termios|poll|pthread|dlfcn|stdio)\\.h$"
  "^(cstdio|csignal|iostream|fstream|sstream|ostream|istream|syncstream|filesystem|thread)$")

# C and POSIX file and process functions, by their link names (with glibc's
# checked and C99 variants, which the compiler may call in their place).
set(FORBIDDEN_FUNCTIONS
  fopen fopen64 freopen freopen64 fdopen fclose fread fwrite fgets fgetc getc getchar
  fputs fputc putc putchar puts printf fprintf vprintf vfprintf dprintf perror fflush
  fseek fseeko ftell ftello rewind tmpfile tmpfile64 tmpnam remove rename scanf fscanf
  setvbuf setbuf stdin stdout stderr
  open open64 openat openat64 creat creat64 close read write pread pwrite lseek lseek64
  fsync fdatasync ftruncate truncate unlink unlinkat renameat renameat2 mkdir rmdir
  stat stat64 fstat fstat64 lstat access faccessat chmod fchmod chown fchown
  dup dup2 dup3 pipe mmap isatty
  fork vfork execve execv execvp execvpe execl execlp execle posix_spawn posix_spawnp
  system popen pclose wait waitpid kill raise signal sigaction
  exit _exit _Exit quick_exit atexit at_quick_exit abort getenv)
# By pattern: glibc's variants, the C++ streams and file system (mangled
# names), SDL and the browser's services.
set(FORBIDDEN_SYMBOLS
  "^__(isoc99|isoc23)_"
  "^__[a-z]*printf_chk$"
  "^__(fread|fgets|read|pread)_chk$"
  "^__(open|open64|openat|openat64)_2$"
  "basic_(o|i|io)?(f|string)?stream"
  "basic_(filebuf|ios)"
  "ios_base"
  "^_ZSt(4cout|4cerr|4clog|3cin)"
  "^_ZNS[oi]"
  "^_ZNSt10filesystem"
  "^SDL_"
  "^emscripten_")
if(LAYER STREQUAL "session")
  set(FORBIDDEN_HEADERS "^(SDL|emscripten)")
  set(FORBIDDEN_FUNCTIONS "")
  set(FORBIDDEN_SYMBOLS "^SDL_" "^emscripten_")
endif()

set(breaches "")

# Include lines.
set(sources "")
foreach(dir ${SOURCES})
  file(GLOB_RECURSE found "${dir}/*.cpp" "${dir}/*.h")
  list(APPEND sources ${found})
endforeach()
foreach(source ${sources})
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      if(NOT header MATCHES "${ALLOWED_${LAYER}}")
        message("check_walls: ${source} includes \"${header}\", outside what ${LAYER}/ may use")
        list(APPEND breaches "${header}")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      foreach(pattern ${FORBIDDEN_HEADERS})
        if(header MATCHES "${pattern}")
          message("check_walls: ${source} includes <${header}>")
          list(APPEND breaches "${header}")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

# Undefined symbols of the library.
set(undefined "")
if(DEFINED LIBRARY)
  execute_process(COMMAND ${NM} -u "${LIBRARY}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check_walls: ${NM} -u ${LIBRARY} failed (exit ${rc}):\n${err}")
  endif()
  string(REGEX MATCHALL "[ \t]U [^\n]+" undefined "${out}")
  list(TRANSFORM undefined REPLACE "^[ \t]U " "")
  list(REMOVE_DUPLICATES undefined)
endif()
foreach(symbol ${undefined})
  set(forbidden FALSE)
  if(symbol IN_LIST FORBIDDEN_FUNCTIONS)
    set(forbidden TRUE)
  endif()
  foreach(pattern ${FORBIDDEN_SYMBOLS})
    if(symbol MATCHES "${pattern}")
      set(forbidden TRUE)
    endif()
  endforeach()
  if(forbidden)
    message("check_walls: ${LIBRARY} calls ${symbol}")
    list(APPEND breaches "${symbol}")
  endif()
endforeach()

if(DEFINED EXPECT)
  foreach(name ${EXPECT})
    set(seen FALSE)
    foreach(breach ${breaches})
      if(breach MATCHES "${name}")
        set(seen TRUE)
      endif()
    endforeach()
    if(NOT seen)
      message(FATAL_ERROR "check_walls: the fixture's breach '${name}' went unseen")
    endif()
  endforeach()
elseif(breaches)
  message(FATAL_ERROR "check_walls: ${LAYER} code goes through its walls (see above)")
endif()
