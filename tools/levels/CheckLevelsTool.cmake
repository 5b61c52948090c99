# Runs `${TOOL} ${COMMAND} ${TARGET}` and checks its exit code against EXPECTED_RC, then:
#   with EXPECTED: stdout equal to that file's text;
#   with EXPECTED_ERROR: nothing on stdout, and stderr naming TARGET and holding that text.
execute_process(COMMAND ${TOOL} ${COMMAND} ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL EXPECTED_RC)
  message(FATAL_ERROR "exit code ${rc} (want ${EXPECTED_RC}), stdout:\n${out}stderr:\n${err}")
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} want)
  if(NOT out STREQUAL want)
    message(FATAL_ERROR "stdout differs.\n--- got:\n${out}--- want:\n${want}")
  endif()
else()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "stdout should be empty, got:\n${out}")
  endif()
  string(FIND "${err}" "${TARGET}" namesTarget)
  string(FIND "${err}" "${EXPECTED_ERROR}" namesFault)
  if(namesTarget EQUAL -1 OR namesFault EQUAL -1)
    message(FATAL_ERROR "stderr should name ${TARGET} and '${EXPECTED_ERROR}', got:\n${err}")
  endif()
endif()
