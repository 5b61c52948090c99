# `quarryleap --autoplay --level N --windowed WxH` in a real window under a virtual display: the bot
# wins the level through the window's own presses. A win saves the next level as the current one,
# so the settings file the run leaves behind says whether the level was won.
#   -DON_DISPLAY="cmd;args" -DGAME=path -DDATA=dir -DLEVEL=n -DSIZE=WxH -DFRAMES=n
file(REMOVE_RECURSE ${DATA})
execute_process(COMMAND ${ON_DISPLAY} ${GAME} --data ${DATA} --level ${LEVEL} --autoplay --seed 11
                        --windowed ${SIZE} --frames ${FRAMES}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "level ${LEVEL} at ${SIZE}: exit code ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
set(saved "")
if(EXISTS ${DATA}/settings.json)
  file(READ ${DATA}/settings.json settings)
  string(JSON saved ERROR_VARIABLE no_level GET "${settings}" CurrentLevel)
endif()
math(EXPR next "${LEVEL} + 1")
if(NOT saved STREQUAL "${next}")
  set(log "")
  if(EXISTS ${DATA}/quarryleap.log)
    file(READ ${DATA}/quarryleap.log log)
  endif()
  message(FATAL_ERROR "level ${LEVEL} at ${SIZE}: not won in ${FRAMES} frames (saved level '${saved}', want ${next})\n"
                      "log:\n${log}\nstderr:\n${err}")
endif()
