# `rate` on a folder of two small levels and a broken file: the exact lines (in level order, the
# broken one said plainly, exit 1); the random player's win rate on the one-seat level against its
# exact value, 1/9, worked out by hand over every order of taps; the JSON's figures; try scripts
# that are the same for the same seed; refusals of bad numbers.
#   TOOL (quarryleap-levels), DATA (tests/data/rate).
function(run)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(rate ${DATA})
file(READ ${DATA}/rate_dir.expected want)
if(NOT rc EQUAL 1 OR NOT out STREQUAL want)
  message(FATAL_ERROR "rate DIR: exit ${rc} (want 1)\n--- got:\n${out}--- want:\n${want}--- stderr:\n${err}")
endif()

# One seat, three colours: only 1 in 9 random orders wins. 100,000 tries land within half a point.
run(rate --tries 100000 --seed 7 ${DATA}/level_1.json)
string(REGEX MATCH "random ([0-9]+)\\.([0-9])% \\(timer ([0-9.]+)%\\)" m "${out}")
if(NOT rc EQUAL 0 OR NOT m)
  message(FATAL_ERROR "rate --tries 100000: exit ${rc}\n${out}${err}")
endif()
set(per_mille "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
if(per_mille LESS 106 OR per_mille GREATER 116)
  message(FATAL_ERROR "random play won ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}% of tries, not about 11.1%\n${out}")
endif()

# A timer shorter than the careful player's: the tries won in time are fewer than those won.
run(rate --json --tries 500 ${DATA}/level_2.json)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "rate --json: exit ${rc}\n${out}${err}")
endif()
string(JSON tries GET "${out}" tries)
string(JSON wins GET "${out}" levels 0 randomWins)
string(JSON inTime GET "${out}" levels 0 randomWinsInTime)
string(JSON greedy GET "${out}" levels 0 greedy)
string(JSON taps GET "${out}" levels 0 taps)
string(JSON bench GET "${out}" levels 0 benchSlots)
string(JSON limit GET "${out}" levels 0 timeLimit)
if(NOT tries EQUAL 500 OR NOT wins EQUAL 500 OR NOT inTime LESS 500 OR NOT inTime GREATER 0
   OR NOT taps EQUAL 8 OR NOT bench EQUAL 4 OR NOT limit EQUAL 20 OR NOT greedy STREQUAL "won")
  message(FATAL_ERROR "rate --json figures:\n${out}")
endif()

# The same seed, the same try; another seed, other tries.
run(rate --seed 5 --try-script 3 ${DATA}/level_1.json)
set(first "${out}")
run(rate --seed 5 --try-script 3 ${DATA}/level_1.json)
if(NOT rc EQUAL 0 OR NOT out STREQUAL first OR NOT first MATCHES "^# level_1\\.json: random try 3 of seed 5: (won|no moves left) after [0-9]+ taps, [0-9.]+ s\nstart\nwaitidle\ntap [0-2] 0\n")
  message(FATAL_ERROR "try script:\n${first}---\n${out}")
endif()

foreach(bad "--tries;0" "--tries;abc" "--seed;-1" "--try-script;0")
  run(rate ${bad} ${DATA}/level_1.json)
  list(GET bad 0 option)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "^quarryleap-levels: rate: ${option}: .* \\(see --help\\)\n$")
    message(FATAL_ERROR "rate ${bad}: exit ${rc}, stderr: ${err}")
  endif()
endforeach()
