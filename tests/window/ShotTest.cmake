# One window test: render a screenshot under a virtual display, then check it.
#   -DXVFB=... -DSHOT="cmd;args" -DCHECK="cmd;args"
execute_process(COMMAND ${XVFB} -a -s "-screen 0 1080x1920x24" ${SHOT} RESULT_VARIABLE shot_result)
if(NOT shot_result EQUAL 0)
  message(FATAL_ERROR "the screenshot run failed (${shot_result}): ${SHOT}")
endif()
execute_process(COMMAND ${CHECK} RESULT_VARIABLE check_result)
if(NOT check_result EQUAL 0)
  message(FATAL_ERROR "the screenshot does not show what it should: ${CHECK}")
endif()
