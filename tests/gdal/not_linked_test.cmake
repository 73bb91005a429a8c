# Fails when the program's dynamic section names GDAL, GEOS, libzip, cairo or
# librsvg among the libraries it needs at start-up: each is loaded by the
# commands that use it.
#   cmake -DPROGRAM=... -DOBJDUMP=... -P not_linked_test.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "objdump -p ${PROGRAM} failed: ${rc}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${dump}")
if(NOT needed)
  message(FATAL_ERROR "objdump -p ${PROGRAM} shows no NEEDED entry at all: cannot tell")
endif()
foreach(entry ${needed})
  if(entry MATCHES "libgdal|libgeos|libzip|libcairo|librsvg")
    message(FATAL_ERROR "${PROGRAM} links ${entry}; it must load it only when a command needs it")
  endif()
endforeach()
message(STATUS "${needed}")
