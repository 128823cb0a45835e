# A manual page that groff formats without a single warning, and whose NAME
# line the manual's index (whatis, apropos) can read.
#   cmake -DGROFF=... [-DLEXGROG=...] -DPAGE=file.1 -DNAME=program -P check_manpage.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${GROFF} -ww -z -man ${PAGE}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (exit ${rc}):\n${err}")
endif()
if(LEXGROG)
  execute_process(COMMAND ${LEXGROG} ${PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\\" "" out "${out}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\"${NAME} - [a-z]")
    message(FATAL_ERROR "lexgrog cannot read the NAME line of ${PAGE} (exit ${rc}):\n${out}${err}")
  endif()
endif()
