# Installs the build into a fresh prefix, checks what is there, and builds
# and runs a small consumer project against it with find_package(rarovar).
#   cmake -DBUILD=... -DSOURCE=... -DWORK=... -DNM=... [-DFLAGS=...] -P install_test.cmake
file(REMOVE_RECURSE ${WORK})
set(PREFIX ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/rarovar share/man/man1/rarovar.1 include/rarovar/engine/rarovar.h
          lib/librarovar_engine.a
          lib/cmake/rarovar/rarovarConfig.cmake lib/cmake/rarovar/rarovarTargets.cmake)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# One library and one exported target: nothing of the program's insides.
file(GLOB libraries RELATIVE ${PREFIX}/lib ${PREFIX}/lib/*.a)
if(NOT libraries STREQUAL "librarovar_engine.a")
  message(FATAL_ERROR "installed libraries: ${libraries} (only librarovar_engine.a expected)")
endif()
file(STRINGS ${PREFIX}/lib/cmake/rarovar/rarovarTargets.cmake targets REGEX "^add_library\\(")
if(NOT targets MATCHES "^add_library\\(rarovar::engine STATIC IMPORTED\\)$")
  message(FATAL_ERROR "exported targets: ${targets} (only rarovar::engine expected)")
endif()
# The library keeps its insides: every symbol it defines for others to see
# is in the rarovar namespace. Not names of ours: the exception-handling
# reference the compiler adds, and the standard library's inline functions
# that an unoptimised build emits as weak copies.
execute_process(COMMAND ${NM} --defined-only --extern-only ${PREFIX}/lib/librarovar_engine.a
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "nm failed on the installed library: ${rc}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
set(outside "")
foreach(line ${symbols})
  if(NOT line MATCHES "^[0-9a-f]+ [A-Za-z] (.+)$")
    continue()  # the archive's member names and blank lines
  endif()
  # A sanitized build marks each global variable with a symbol of its own
  # named after it.
  string(REGEX REPLACE "^__odr_asan[._]" "" name "${CMAKE_MATCH_1}")
  if(name MATCHES "^_Z(T[VIS]|GV)?Z?N[rVKO]*7rarovar" OR name STREQUAL "DW.ref.__gxx_personality_v0"
     OR name MATCHES "^_Z(T[VIS]|GV)?Z?N?[rVKO]*(St|S[absiod]|9__gnu_cxx)")
    continue()
  endif()
  list(APPEND outside ${name})
endforeach()
if(outside)
  list(JOIN outside "\n  " text)
  message(FATAL_ERROR "symbols outside the rarovar namespace in librarovar_engine.a:\n  ${text}")
endif()
execute_process(COMMAND ${PREFIX}/bin/rarovar field --erp 6 --haat 100 --channel 265 --distance 28
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "60.20\n")
  message(FATAL_ERROR "installed rarovar printed '${out}' (status ${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/install/consumer -B ${WORK}/consumer
                        -DCMAKE_PREFIX_PATH=${PREFIX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
                        "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(rc)
  message(FATAL_ERROR "consumer configure failed:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/consumer
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(rc)
  message(FATAL_ERROR "consumer build failed:\n${log}")
endif()
execute_process(COMMAND ${WORK}/consumer/consumer OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "60.20 28.29 0\n")
  message(FATAL_ERROR "consumer printed '${out}' (status ${rc})")
endif()
