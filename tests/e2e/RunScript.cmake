# Plays one script headless and checks what happened:
#   GAME, CONTENT, SCRIPT, LEVEL, DATA (a fresh folder), EXPECTED (the whole stdout),
#   EXIT (the expected exit code, default 0), SAVED_LEVEL (optional: "CurrentLevel" in the saved
#   settings afterwards; the run starts from saved settings that name LEVEL).
#   COINS (optional: the saved balance to start from), SCENE (optional: --scene), KEEP (optional:
#   play on the data folder as an earlier run left it).
if(NOT KEEP)
  file(REMOVE_RECURSE ${DATA})
  file(MAKE_DIRECTORY ${DATA})
  # A returning player: the saved progress already names this level (and holds COINS coins).
  set(progress "")
  if(DEFINED COINS)
    set(progress ",\n    \"GameProgress\": \"{\\\"totalCoins\\\": ${COINS}}\"")
  endif()
  file(WRITE ${DATA}/settings.json "{\n    \"CurrentLevel\": ${LEVEL}${progress}\n}\n")
endif()
set(scene_args "")
if(DEFINED SCENE)
  set(scene_args --scene ${SCENE})
endif()
execute_process(COMMAND ${GAME} --headless --content ${CONTENT} --data ${DATA} --level ${LEVEL} --seed 7
                        ${scene_args} --script ${SCRIPT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()
if(NOT rc EQUAL EXIT)
  message(FATAL_ERROR "exit code ${rc} (want ${EXIT})\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} want)
  if(NOT out STREQUAL want)
    message(FATAL_ERROR "stdout differs.\n--- got:\n${out}--- want:\n${want}")
  endif()
endif()
if(DEFINED EXPECTED_ERROR)
  string(FIND "${err}" "${EXPECTED_ERROR}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "stderr should hold '${EXPECTED_ERROR}', got:\n${err}")
  endif()
endif()
if(DEFINED SAVED_LEVEL)
  file(READ ${DATA}/settings.json settings)
  string(REGEX MATCH "\"CurrentLevel\": *([0-9]+)" _ "${settings}")
  if(NOT CMAKE_MATCH_1 STREQUAL SAVED_LEVEL)
    message(FATAL_ERROR "saved CurrentLevel is '${CMAKE_MATCH_1}', want ${SAVED_LEVEL}:\n${settings}")
  endif()
endif()
