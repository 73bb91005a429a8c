# Runs the curve generator into a scratch folder and compares what it writes
# with the committed table source and charts.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${CURVEGEN} ${SOURCE}/tools/curvegen/curve_inputs.txt ${OUT}/curve_tables_data.cpp ${OUT}
  RESULT_VARIABLE rc OUTPUT_FILE ${OUT}/report.txt)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "curvegen failed (${rc})")
endif()
set(pairs "${OUT}/curve_tables_data.cpp=${SOURCE}/engine/curve_tables_data.cpp")
foreach(table LOVHF50 LOVHF10 HIVHF50 HIVHF10 UHF50 UHF10 HIVHF90 UHF90)
  list(APPEND pairs "${OUT}/${table}.svg=${SOURCE}/docs/${table}.svg")
endforeach()
foreach(pair ${pairs})
  string(REPLACE "=" ";" files ${pair})
  list(GET files 0 made)
  list(GET files 1 committed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${made} ${committed} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${committed} differs from what the generator writes (${made})")
  endif()
endforeach()
