# One shipped level: the bot's play (`quarryleap --autoplay`), its winning order written as a script
# (`quarryleap-levels solve --script`), and that script replayed headless (`quarryleap --script`)
# twice under each of two seeds, each run on a fresh data folder.
#  - the bot wins, and taps exactly the cells of the script, in its order;
#  - the two replays of a seed agree on the runner's event lines, quarryleap.log and settings.json;
#  - given REFERENCE (another build's LOGS folder), the first replay agrees with that build's.
# The bot's own log is not compared run with run: it starts playing at whichever frame its solver
# thread answers, which moves the level clock's ticks against the taps.
set(level_file ${CONTENT}/Assets/Resources/Levels/level_${LEVEL}.json)
set(work ${LOGS}/level_${LEVEL})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

execute_process(COMMAND ${TOOL} solve --script ${level_file} RESULT_VARIABLE rc OUTPUT_VARIABLE script ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "level ${LEVEL}: not solved (exit ${rc})\n${script}${err}")
endif()
file(WRITE ${work}/plan.txt "${script}")

execute_process(COMMAND ${GAME} --headless --content ${CONTENT} --data ${work}/bot --level ${LEVEL} --autoplay --seed 11
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\nresult: Won\n$")
  message(FATAL_ERROR "level ${LEVEL}: the bot did not win (exit ${rc})\nstdout:\n${out}\nstderr:\n${err}")
endif()
file(STRINGS ${work}/bot/quarryleap.log bot_taps REGEX "AutoplayBot: tap \\(")
string(REGEX REPLACE "[^\n;]*AutoplayBot: tap \\(([-0-9]+), ([-0-9]+)\\)" "tap \\1 \\2" bot_taps "${bot_taps}")
string(REGEX MATCHALL "(^|\n)tap [-0-9]+ [-0-9]+" plan_taps "${script}")
string(REPLACE "\n" "" plan_taps "${plan_taps}")
if(NOT bot_taps OR NOT bot_taps STREQUAL plan_taps)
  message(FATAL_ERROR "level ${LEVEL}: the bot's taps are not the solver's order\nbot: ${bot_taps}\nplan: ${plan_taps}")
endif()

foreach(seed 11 23)
  foreach(run 1 2)
    set(data ${work}/seed_${seed}-run_${run})
    execute_process(COMMAND ${GAME} --headless --content ${CONTENT} --data ${data} --level ${LEVEL}
                            --script ${work}/plan.txt --seed ${seed}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "\nresult: Won\n$")
      message(FATAL_ERROR "level ${LEVEL}, seed ${seed}: the replay did not win (exit ${rc})\nstdout:\n${out}\nstderr:\n${err}")
    endif()
    file(WRITE ${data}/events.txt "${out}")
  endforeach()
  set(first ${work}/seed_${seed}-run_1)
  foreach(name events.txt quarryleap.log settings.json)
    if(NOT EXISTS ${first}/${name})
      message(FATAL_ERROR "level ${LEVEL}, seed ${seed}: the replay left no ${name}")
    endif()
    file(READ ${first}/${name} a)
    file(READ ${work}/seed_${seed}-run_2/${name} b)
    if(NOT a STREQUAL b)
      message(FATAL_ERROR "level ${LEVEL}, seed ${seed}: two replays wrote different ${name}\n--- first:\n${a}\n--- second:\n${b}")
    endif()
    if(REFERENCE)
      set(ref ${REFERENCE}/level_${LEVEL}/seed_${seed}-run_1/${name})
      if(NOT EXISTS ${ref})
        message(FATAL_ERROR "level ${LEVEL}, seed ${seed}: the reference build has no ${ref}")
      endif()
      file(READ ${ref} r)
      if(NOT a STREQUAL r)
        message(FATAL_ERROR "level ${LEVEL}, seed ${seed}: ${name} differs from the reference build's ${ref}\n--- this build:\n${a}\n--- reference:\n${r}")
      endif()
    endif()
  endforeach()
endforeach()
