# Runs one script twice, each time in a fresh data folder with the same seed, and checks that
# the two state dumps are identical byte for byte.
#   cmake -DMAKEOVER=exe -DSCRIPT=file.scn -DWORK=dir -P Determinism.cmake
foreach(run a b)
  file(REMOVE_RECURSE ${WORK}/${run})
  file(MAKE_DIRECTORY ${WORK}/${run}/data)
  execute_process(COMMAND ${MAKEOVER} --headless --script ${SCRIPT} --data ${WORK}/${run}/data
                          --shots ${WORK}/${run} --seed 1 --dump ${WORK}/${run}.json
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run ${run} of ${SCRIPT} exited ${status}:\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a.json ${WORK}/b.json
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "two runs of ${SCRIPT} with seed 1 gave different dumps: "
                      "${WORK}/a.json and ${WORK}/b.json")
endif()
