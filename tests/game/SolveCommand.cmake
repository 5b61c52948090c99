# `quarryleap-levels solve` from the command line, one case per run:
#   TOOL (quarryleap-levels), WORK (a scratch folder), CASE, and for CASE replay also GAME
#   (quarryleap), CONTENT (the folder that holds Assets/) and LEVEL (a shipped level number).
# Cases: bench (a win that needs the bench: the exact taps), unsolvable, unknown (budget too small),
# badfile (a clear refusal), replay (the --script output played by the game ends in a win).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# One column: a blue in front of a red; red is wanted first, then blue.
set(column "{\"gridSize\": {\"x\": 1, \"y\": 2}, \"dinosaurs\": [{\"x\": 0, \"y\": 0, \"color\": 2}, {\"x\": 0, \"y\": 1, \"color\": 0}],
  \"busSequence\": [{\"color\": 0, \"capacity\": 1}, {\"color\": 2, \"capacity\": 1}], \"timeLimit\": 30")

function(run_solve)
  execute_process(COMMAND ${TOOL} solve ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect rcWant outWant)
  if(NOT rc EQUAL rcWant OR NOT out STREQUAL outWant)
    message(FATAL_ERROR "exit ${rc} (want ${rcWant})\n--- got:\n${out}--- want:\n${outWant}--- stderr:\n${err}")
  endif()
endfunction()

if(CASE STREQUAL "bench")
  file(WRITE ${WORK}/level.json "${column}, \"benchSlots\": 1}")
  run_solve(${WORK}/level.json)
  expect(0 "tap 0 0\ntap 0 1\nstates: 3\n")
elseif(CASE STREQUAL "unsolvable")
  file(WRITE ${WORK}/level.json "${column}, \"benchSlots\": 0}")
  run_solve(${WORK}/level.json)
  expect(1 "unsolvable\nstates: 1\n")
elseif(CASE STREQUAL "unknown")
  file(WRITE ${WORK}/level.json "${column}, \"benchSlots\": 1}")
  run_solve(--budget 1 ${WORK}/level.json)
  expect(1 "unknown\nstates: 1\n")
elseif(CASE STREQUAL "badfile")
  file(WRITE ${WORK}/broken.json "{\"gridSize\": {\"x\": 1,")
  foreach(file ${WORK}/broken.json ${WORK}/missing.json)
    run_solve(${file})
    string(FIND "${err}" "${file}" named)
    if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR named EQUAL -1)
      message(FATAL_ERROR "${file}: exit ${rc} (want 1), stdout '${out}', stderr:\n${err}")
    endif()
  endforeach()
elseif(CASE STREQUAL "replay")
  run_solve(--script ${CONTENT}/Assets/Resources/Levels/level_${LEVEL}.json)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "level ${LEVEL} not solved:\n${out}${err}")
  endif()
  file(WRITE ${WORK}/script.txt "${out}")
  execute_process(COMMAND ${GAME} --headless --content ${CONTENT} --data ${WORK}/data --level ${LEVEL} --seed 3
                          --script ${WORK}/script.txt
                  RESULT_VARIABLE rc OUTPUT_VARIABLE played ERROR_VARIABLE err)
  string(REGEX MATCH "result: [A-Za-z]+\n$" result "${played}")
  if(NOT rc EQUAL 0 OR NOT result STREQUAL "result: Won\n")
    message(FATAL_ERROR "level ${LEVEL}: exit ${rc}, the game said:\n${played}\nstderr:\n${err}")
  endif()
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
