# Level files whose values the level editor refuses are refused by the game too, in a scripted run,
# an --autoplay run and a plain headless run alike: exit 1 and the editor's line for the fault as
# the only line on stdout. A fault the game plays through (more dinosaurs than the stages take) is
# played. GAME, DATA (a scratch folder).
file(REMOVE_RECURSE ${DATA})
set(levels ${DATA}/content/Assets/Resources/Levels)
file(MAKE_DIRECTORY ${levels})
file(WRITE ${DATA}/script.txt "start\ntap 1 0\nwaitidle\nwait 3\n")

set(red "{\"x\": 0, \"y\": 1, \"color\": 0, \"isHidden\": false}")
set(stage "{\"color\": 0, \"arrivalOrder\": 0, \"capacity\": 1}")
# level(N GRID DINOSAURS STAGES TIME): level_N.json on a GRID board ("2, 2").
function(level n grid dinosaurs stages time)
  string(REGEX REPLACE "^([0-9]+), ([0-9]+)$" "{\"x\": \\1, \"y\": \\2}" size "${grid}")
  file(WRITE ${levels}/level_${n}.json
       "{\"levelNumber\": ${n}, \"gridSize\": ${size}, \"invalidCells\": [], \"dinosaurs\": [${dinosaurs}], \"tunnels\": [], \"busSequence\": [${stages}], \"timeLimit\": ${time}, \"benchSlots\": 3}\n")
endfunction()
level(1 "2, 2" "${red}" "${stage}" -5.0)
level(2 "2, 2" "${red}" "{\"color\": 0, \"arrivalOrder\": 0, \"capacity\": -3}" 30.0)
level(3 "2, 2" "{\"x\": 0, \"y\": 1, \"color\": 99, \"isHidden\": false}" "${stage}" 30.0)
level(4 "2, 2" "${red}" "" 30.0)
level(5 "2, 2" "{\"x\": 0, \"y\": 7, \"color\": 0, \"isHidden\": false}" "${stage}" 30.0)
level(6 "2, 2" "${red}, ${red}" "${stage}" 30.0)
level(7 "17, 2" "${red}" "${stage}" 30.0)
level(8 "2, 2" "${red}, {\"x\": 1, \"y\": 0, \"color\": 0, \"isHidden\": false}" "${stage}" 30.0)

set(want_1 "Time limit must be greater than 0")
set(want_2 "Stage 1 has capacity -3")
set(want_3 "Dinosaur at (0, 1) has colour 99, not one of the five (0 to 4)")
set(want_4 "Level must have at least one ship")
set(want_5 "Dinosaur at (0, 7) is outside the 2 x 2 grid")
set(want_6 "Two objects on cell (0, 1)")
set(want_7 "gridSize 17 x 2 is outside 1 x 1 .. 16 x 16")

set(failures "")
foreach(n 1 2 3 4 5 6 7)
  foreach(mode script autoplay plain)
    if(mode STREQUAL "script")
      set(extra --script ${DATA}/script.txt)
    elseif(mode STREQUAL "autoplay")
      set(extra --autoplay)
    else()
      set(extra --frames 5)
    endif()
    execute_process(COMMAND ${GAME} --headless --content ${DATA}/content --data ${DATA}/save --level ${n} ${extra}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 1 OR NOT out STREQUAL "error: level ${n}: ${want_${n}}\n")
      string(APPEND failures "level ${n}, ${mode}: exit ${rc} (want 1)\nstdout:\n${out}\nwant:\nerror: level ${n}: ${want_${n}}\nstderr:\n${err}\n")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND ${GAME} --headless --content ${DATA}/content --data ${DATA}/save --level 8 --script ${DATA}/script.txt
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\nwon\n.*result: Won\n$")
  string(APPEND failures "level 8 (a surplus dinosaur) was not played: exit ${rc}\nstdout:\n${out}\nstderr:\n${err}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
