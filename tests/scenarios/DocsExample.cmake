# Plays the example script of docs/running.md (the code block that starts with
# "# The title screen"), so the page keeps showing a script that runs.
#   cmake -DMAKEOVER=exe -DDOC=docs/running.md -DWORK=dir -P DocsExample.cmake
file(READ ${DOC} text)
string(FIND "${text}" "# The title screen" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${DOC} has no example script")
endif()
string(SUBSTRING "${text}" ${start} -1 text)
string(FIND "${text}" "```" end)
string(SUBSTRING "${text}" 0 ${end} script)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
file(WRITE ${WORK}/example.scn "${script}")
execute_process(COMMAND ${MAKEOVER} --headless --script ${WORK}/example.scn --data ${WORK}/data
                        --shots ${WORK} --seed 1
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example of ${DOC} exited ${status}:\n${err}")
endif()
