# The game killed (SIGKILL) right after each kind of save, and at many moments of a run: the
# settings file reads back as the old or the new record, never a mix or nothing, and a confirmed
# purchase is never lost. GAME, CONTENT, DATA (a scratch folder), TIMEOUT (coreutils timeout).
set(script ${DATA}/script.txt)

# A fresh folder whose saved progress holds `coins` coins (300 unless given), with level `level` current.
function(seed level)
  set(coins 300)
  if(ARGC GREATER 1)
    set(coins ${ARGV1})
  endif()
  file(REMOVE_RECURSE ${DATA}/save)
  file(MAKE_DIRECTORY ${DATA}/save)
  file(WRITE ${DATA}/save/settings.json
       "{\n    \"CurrentLevel\": ${level},\n    \"GameProgress\": \"{\\\"totalCoins\\\": ${coins}}\"\n}\n")
endfunction()

function(play level lines)
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE ${script} "${text}\n")
  execute_process(COMMAND ${GAME} --headless --content ${CONTENT} --data ${DATA}/save --level ${level} --seed 7
                          ${ARGN} --script ${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The saved record: `coins` its balance, `level` its "CurrentLevel", `progress` the record's text.
# A file that does not read as JSON, or a record that does not, fails the test.
function(read_save)
  file(READ ${DATA}/save/settings.json text)
  string(JSON level ERROR_VARIABLE e1 GET "${text}" CurrentLevel)
  string(JSON progress ERROR_VARIABLE e2 GET "${text}" GameProgress)
  if(e1 OR e2)
    message(FATAL_ERROR "${WHAT}: the settings file does not read back (${e1}${e2}):\n${text}")
  endif()
  string(JSON coins ERROR_VARIABLE e3 GET "${progress}" totalCoins)
  if(e3)
    message(FATAL_ERROR "${WHAT}: the saved progress does not read back (${e3}):\n${progress}")
  endif()
  set(coins ${coins} PARENT_SCOPE)
  set(level ${level} PARENT_SCOPE)
  set(progress "${progress}" PARENT_SCOPE)
endfunction()

# Each kind of save, then the kill at once, then the game started again on the same folder.
#   what | level | script | coins after | CurrentLevel after [| coins before | KEY=VALUE saved too]
set(freeze_all "start,click FreezeTimerButton,wait 6,click FreezeTimerButton,wait 6,click FreezeTimerButton,wait 6")
set(hints_all "start,click ShowHintsButton,wait 6,click ShowHintsButton,wait 6,click ShowHintsButton,wait 6")
set(cases
    "freeze refill|1|${freeze_all},click FreezeTimerButton,click ConfirmButton,kill|100|1|600|FreezeTimerUses=3"
    "hints refill|1|${hints_all},click ShowHintsButton,click ConfirmButton,kill|100|1|600|ShowHintsUses=3"
    "level start|2|kill|300|2"
    "purchase of extra time|2|start,tap 0 0,wait 4,click ConfirmButton,kill|115|2"
    "declined offer (loss)|2|start,tap 0 0,wait 4,click CancelButton,kill|315|2"
    "win|1|start,tap 0 0,tap 1 0,waitidle,tap 2 1,waitidle,kill|620|2")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 WHAT)
  list(GET parts 1 start_level)
  list(GET parts 2 lines)
  list(GET parts 3 want_coins)
  list(GET parts 4 want_level)
  list(LENGTH parts n)
  set(start_coins 300)
  set(key "")
  if(n GREATER 6)
    list(GET parts 5 start_coins)
    list(GET parts 6 key_value)
    string(REPLACE "=" ";" key_value "${key_value}")
    list(GET key_value 0 key)
    list(GET key_value 1 want_value)
  endif()
  string(REPLACE "," ";" lines "${lines}")
  seed(${start_level} ${start_coins})
  play(${start_level} "${lines}")
  if(rc EQUAL 0 OR NOT out MATCHES "kill\n$")
    message(FATAL_ERROR "${WHAT}: the run was not killed at the end (exit ${rc}):\n${out}")
  endif()
  read_save()
  if(NOT coins EQUAL want_coins OR NOT level EQUAL want_level)
    message(FATAL_ERROR "${WHAT}: saved ${coins} coins and level ${level}, want ${want_coins} and ${want_level}")
  endif()
  if(key)
    file(READ ${DATA}/save/settings.json text)
    string(JSON value ERROR_VARIABLE e GET "${text}" ${key})
    if(NOT value EQUAL want_value)
      message(FATAL_ERROR "${WHAT}: ${key} is '${value}' (${e}), want ${want_value}:\n${text}")
    endif()
  endif()
  string(JSON saved_level GET "${progress}" currentLevel)
  if(NOT saved_level EQUAL start_level)
    message(FATAL_ERROR "${WHAT}: the record's currentLevel is ${saved_level}, want ${start_level}")
  endif()
  # Back in the game, from the menu: the balance is the saved one.
  play(${want_level} "coins" --scene MainMenu)
  if(NOT out MATCHES "^coins: ${want_coins}\n")
    message(FATAL_ERROR "${WHAT}: started again, the game says:\n${out}")
  endif()
endforeach()

# Killed at many moments of a purchase run: each time the record is one the run writes, whole.
set(WHAT "killed during a run")
seed(2)
play(2 "start;tap 0 0;wait 4;click ConfirmButton;kill")
file(READ ${DATA}/save/settings.json final_text)
foreach(ms RANGE 2 120 3)
  seed(2)
  file(WRITE ${script} "start\ntap 0 0\nwait 4\nclick ConfirmButton\nwait 2\n")
  set(pad "${ms}")
  while(pad MATCHES "^.?.?$")
    set(pad "0${pad}")
  endwhile()
  execute_process(COMMAND ${TIMEOUT} -s KILL 0.${pad} ${GAME} --headless --content ${CONTENT} --data ${DATA}/save
                          --level 2 --seed 7 --script ${script}
                  OUTPUT_QUIET ERROR_QUIET)
  read_save()
  # 300 before the level starts (level 1 in the fresh record, then 2 once the start is saved);
  # 115 once the purchase is saved.
  if(NOT (coins EQUAL 300 OR coins EQUAL 115) OR NOT level EQUAL 2)
    message(FATAL_ERROR "killed after ${ms} ms: ${coins} coins, level ${level}")
  endif()
endforeach()
