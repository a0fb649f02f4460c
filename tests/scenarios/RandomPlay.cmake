# Random play of a range of seeds with a fresh failures folder; the test fails when a seed does,
# and the folder keeps each failing seed's script and output.
#   cmake -DMAKEOVER=exe -DSEEDS=1-1000 -DJOBS=n -DFAILURES=dir -P RandomPlay.cmake
file(REMOVE_RECURSE ${FAILURES})
execute_process(COMMAND ${MAKEOVER} --random-play ${SEEDS} --jobs ${JOBS} --failures ${FAILURES}
                        --stats
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "random play of seeds ${SEEDS}: status ${status}; the failing seeds' "
                      "scripts and output are in ${FAILURES}")
endif()
