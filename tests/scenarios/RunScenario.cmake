# Runs one scenario script through the headless runner in a fresh data folder and checks its
# exit status (and, when asked, a text on standard error).
#   cmake -DMAKEOVER=exe -DSCRIPT=file.scn -DWORK=dir [-DEXPECT_STATUS=n]
#         [-DEXPECT_STDERR=text] [-DDUMP=name.json] [-DEXTRA_ARGS=a;b]
#         [-DEXPECT_SHOT=name.png] -P RunScenario.cmake
# EXPECT_SHOT: an image the run must leave in its shots folder (a difference image).
if(NOT DEFINED EXPECT_STATUS)
  set(EXPECT_STATUS 0)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/shots)
set(args --headless --script ${SCRIPT} --data ${WORK}/data --shots ${WORK}/shots --seed 1)
if(DEFINED EXTRA_ARGS)
  list(APPEND args ${EXTRA_ARGS})
endif()
if(DEFINED DUMP)
  list(APPEND args --dump ${WORK}/${DUMP})
endif()
execute_process(COMMAND ${MAKEOVER} ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "${SCRIPT}: exit status ${status}, expected ${EXPECT_STATUS}\n"
                      "stdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_STDERR)
  string(FIND "${err}" "${EXPECT_STDERR}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SCRIPT}: standard error lacks \"${EXPECT_STDERR}\":\n${err}")
  endif()
endif()
if(DEFINED EXPECT_SHOT AND NOT EXISTS ${WORK}/shots/${EXPECT_SHOT})
  message(FATAL_ERROR "${SCRIPT}: no ${EXPECT_SHOT} in ${WORK}/shots")
endif()
