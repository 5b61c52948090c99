# Renumbers a copy of SOURCE in WORK where no file may grow (ulimit -f 0, its signal ignored), so every
# write fails, and checks: exit code 1, stdout equal to EXPECTED (what failed, never "properly
# sequenced"), and the folder exactly as it was.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/ DESTINATION ${WORK})
file(GLOB names RELATIVE ${WORK} ${WORK}/*)
set(before)
foreach(name ${names})
  file(SHA256 ${WORK}/${name} h)
  list(APPEND before "${name}:${h}")
endforeach()

execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 0; exec \"$0\" renumber \"$1\"" ${TOOL} ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} want)
if(NOT rc EQUAL 1 OR NOT out STREQUAL want)
  message(FATAL_ERROR "exit code ${rc} (want 1), stdout:\n${out}--- want:\n${want}stderr:\n${err}")
endif()

file(GLOB namesAfter RELATIVE ${WORK} ${WORK}/*)
set(after)
foreach(name ${namesAfter})
  file(SHA256 ${WORK}/${name} h)
  list(APPEND after "${name}:${h}")
endforeach()
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the folder changed: [${before}] became [${after}]")
endif()
