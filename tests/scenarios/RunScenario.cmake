# Runs one scenario script through the headless runner in a fresh data folder and checks its
# exit status (and, when asked, a text on standard error).
#   cmake -DMAKEOVER=exe -DSCRIPT=file.scn -DWORK=dir [-DEXPECT_STATUS=n]
#         [-DEXPECT_STDERR=text] [-DDUMP=name.json] [-DEXTRA_ARGS=a;b]
#         [-DEXPECT_SHOT=name.png] [-DEXPECT_LINES=n [-DEXPECT_LAST_LINE=regex]]
#         -P RunScenario.cmake
# EXPECT_SHOT: an image the run must leave in its shots folder (a difference image).
# EXPECT_LINES: the lines on standard output (n+: at least n), the last of them matching
# EXPECT_LAST_LINE; 0 also wants nothing on standard error.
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
if(DEFINED EXPECT_LINES)
  string(REGEX REPLACE "\n$" "" trimmed "${out}")
  if(trimmed STREQUAL "")
    set(lines "")
  else()
    string(REPLACE ";" "\\;" trimmed "${trimmed}")
    string(REPLACE "\n" ";" lines "${trimmed}")
  endif()
  list(LENGTH lines count)
  string(REGEX REPLACE "\\+$" "" least "${EXPECT_LINES}")
  if(EXPECT_LINES MATCHES "\\+$")
    set(wrong_count FALSE)
    if(count LESS least)
      set(wrong_count TRUE)
    endif()
  elseif(NOT count EQUAL EXPECT_LINES)
    set(wrong_count TRUE)
  else()
    set(wrong_count FALSE)
  endif()
  if(wrong_count OR (EXPECT_LINES STREQUAL "0" AND NOT err STREQUAL ""))
    message(FATAL_ERROR "${SCRIPT}: ${count} lines on standard output, expected ${EXPECT_LINES}"
                        "\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  if(count GREATER 0 AND DEFINED EXPECT_LAST_LINE)
    list(GET lines -1 last)
    if(NOT last MATCHES "${EXPECT_LAST_LINE}")
      message(FATAL_ERROR "${SCRIPT}: the last line of standard output does not match "
                          "\"${EXPECT_LAST_LINE}\":\n${last}")
    endif()
  endif()
endif()
if(DEFINED EXPECT_SHOT AND NOT EXISTS ${WORK}/shots/${EXPECT_SHOT})
  message(FATAL_ERROR "${SCRIPT}: no ${EXPECT_SHOT} in ${WORK}/shots")
endif()
