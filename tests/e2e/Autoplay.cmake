# `quarryleap --headless --level N --autoplay` on the shipped levels: exit 0 and "result: Won".
file(REMOVE_RECURSE ${DATA})
execute_process(COMMAND ${GAME} --headless --data ${DATA} --level ${LEVEL} --autoplay --seed 11
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\nresult: Won\n$")
  message(FATAL_ERROR "level ${LEVEL}: exit code ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
