# The seam between the machine and its hosts is held by the compiler: host
# code is built with ULPA_HOST, which closes machine/machine.h to it, and sees
# the machine only as the incomplete type and read-only screen of
# machine/host.h; the program's side sees the machine's services, never its
# state. Each fixture is compiled as the code it stands for would be, and
# must fail with the error that names its breach (or, for the one that keeps
# to the seam, compile).
#
#   cmake -DCXX=c++ -DSOURCE_DIR=dir -DFIXTURE=file.cpp [-DHOST=ON]
#         -DEXPECT=regex|compiles -P check_seam.cmake

cmake_minimum_required(VERSION 3.25)

set(flags -std=c++20 -fsyntax-only "-I${SOURCE_DIR}")
if(HOST)
  list(APPEND flags -DULPA_HOST)
endif()
execute_process(COMMAND ${CXX} ${flags} ${FIXTURE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "compiles")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check_seam: ${FIXTURE} keeps to the seam but does not compile:\n${err}")
  endif()
  return()
endif()
if(rc EQUAL 0)
  message(FATAL_ERROR "check_seam: ${FIXTURE} reaches past the seam and still compiles")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "check_seam: ${FIXTURE} fails, but not with \"${EXPECT}\":\n${err}")
endif()
