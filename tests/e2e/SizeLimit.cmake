# The game under a file-size limit (ulimit -f 0) that it does not trap itself: a save past the limit
# fails like a full disk (named on stderr, the game plays on to the end of its script, exit 0), the
# old settings file is kept as it was and no temporary file is left. GAME, CONTENT, DATA (scratch).
file(REMOVE_RECURSE ${DATA})
file(MAKE_DIRECTORY ${DATA}/save)
set(old "{\n    \"CurrentLevel\": 1,\n    \"GameProgress\": \"{\\\"totalCoins\\\": 100}\"\n}\n")
file(WRITE ${DATA}/save/settings.json "${old}")
file(WRITE ${DATA}/script.txt "click AddCoinsButton\nclick SmallPackButton\ncoins\n")
execute_process(COMMAND sh -c "ulimit -f 0; exec \"$0\" --headless --content \"$1\" --data \"$2\" --scene MainMenu --script \"$3\""
                        ${GAME} ${CONTENT} ${DATA}/save ${DATA}/script.txt
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc} under the size limit (153 is death by SIGXFSZ)\n${out}\n${err}")
endif()
if(NOT out MATCHES "coins: 600\n" OR NOT err MATCHES "Settings: could not save [^\n]*settings.json: the file size limit was reached")
  message(FATAL_ERROR "the failed save was not reported as such:\nstdout:\n${out}\nstderr:\n${err}")
endif()
file(READ ${DATA}/save/settings.json now)
if(NOT now STREQUAL old)
  message(FATAL_ERROR "the settings file changed:\n${now}")
endif()
file(GLOB left ${DATA}/save/.*tmp*)
if(left)
  message(FATAL_ERROR "temporary files were left: ${left}")
endif()
