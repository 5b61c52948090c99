# Plays one script in the level editor on a copy of the test levels and checks its whole output:
#   GAME, LEVELS (the levels to copy), SCRIPT, EXPECTED, WORK (a fresh folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/content/Assets/Resources ${WORK}/data)
file(COPY ${LEVELS} DESTINATION ${WORK}/content/Assets/Resources)
file(WRITE ${WORK}/data/settings.json "{\n    \"CurrentLevel\": 1\n}\n")
execute_process(COMMAND ${GAME} --headless --content ${WORK}/content --data ${WORK}/data --seed 7
                        --scene LevelEditor --script ${SCRIPT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
file(READ ${EXPECTED} want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "stdout differs.\n--- got:\n${out}--- want:\n${want}")
endif()
