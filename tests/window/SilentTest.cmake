# Runs a screenshot under a virtual display and checks that it succeeds and that its output holds
# the given text exactly once.   -DON_DISPLAY="cmd;args" -DSHOT="cmd;args" -DEXPECT_ONCE="text"
execute_process(COMMAND ${ON_DISPLAY} ${SHOT}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the run failed (${result}):\n${out}${err}")
endif()
string(REGEX MATCHALL "${EXPECT_ONCE}" found "${out}${err}")
list(LENGTH found count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected '${EXPECT_ONCE}' once in the output, found it ${count} times:\n${out}${err}")
endif()
