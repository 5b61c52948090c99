# One window test: render a screenshot under a virtual display, then check it.
#   -DON_DISPLAY="cmd;args" -DSHOT="cmd;args" -DCHECK="cmd;args"
execute_process(COMMAND ${ON_DISPLAY} ${SHOT} RESULT_VARIABLE shot_result)
if(NOT shot_result EQUAL 0)
  message(FATAL_ERROR "the screenshot run failed (${shot_result}): ${SHOT}")
endif()
execute_process(COMMAND ${CHECK} RESULT_VARIABLE check_result)
if(NOT check_result EQUAL 0)
  message(FATAL_ERROR "the screenshot does not show what it should: ${CHECK}")
endif()
