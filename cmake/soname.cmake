# rarovar_soname(OUT FILE): the SONAME recorded in the shared library FILE
# (libgdal.so.32 for /usr/lib/x86_64-linux-gnu/libgdal.so), for the
# libraries the program opens with dlopen when a command first needs them:
# the name is the one found at build time, never one taken from the
# environment or the input.
function(rarovar_soname out file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(rc OR NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "cannot read the SONAME of ${file}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
