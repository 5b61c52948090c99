# The player's own levels in a game laid out as installed (bin/ beside share/quarryleap/), run with
# only --data: the editor writes into the data folder and never into the content, and the map plays
# the level from "My levels".
#   GAME, LEVELS (the pack to install), DIR (this folder: scripts and expected output), WORK (a fresh folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin ${WORK}/share/quarryleap/Assets/Resources ${WORK}/data)
file(COPY ${GAME} DESTINATION ${WORK}/bin)
file(COPY ${LEVELS} DESTINATION ${WORK}/share/quarryleap/Assets/Resources)
file(WRITE ${WORK}/data/settings.json "{\n    \"CurrentLevel\": 1\n}\n")
get_filename_component(game_name ${GAME} NAME)
set(installed ${WORK}/bin/${game_name})

function(snapshot folder out)
  file(GLOB_RECURSE files RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(sums "")
  foreach(f ${files})
    file(SHA256 ${folder}/${f} sum)
    string(APPEND sums "${f} ${sum}\n")
  endforeach()
  set(${out} "${sums}" PARENT_SCOPE)
endfunction()

function(play script expected)
  execute_process(COMMAND ${installed} --headless --data ${WORK}/data --seed 7 ${ARGN} --script ${DIR}/${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script}: exit code ${rc}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  file(READ ${DIR}/${expected} want)
  if(NOT out STREQUAL want)
    message(FATAL_ERROR "${script}: stdout differs.\n--- got:\n${out}--- want:\n${want}")
  endif()
endfunction()

snapshot(${WORK}/share before)
play(make.txt make.expected --scene LevelEditor)
snapshot(${WORK}/share after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the editor wrote into the installed content:\n--- before:\n${before}--- after:\n${after}")
endif()
if(NOT EXISTS ${WORK}/data/Resources/Levels/level_1.json)
  message(FATAL_ERROR "the new level is not in the data folder's Resources/Levels")
endif()

# The author's level: three reds in the first row, one red stage.
file(WRITE ${WORK}/data/Resources/Levels/level_1.json [=[{
    "levelNumber": 1, "gridSize": {"x": 3, "y": 1}, "invalidCells": [],
    "dinosaurs": [{"x": 0, "y": 0, "color": 0, "isHidden": false}, {"x": 1, "y": 0, "color": 0, "isHidden": false},
                  {"x": 2, "y": 0, "color": 0, "isHidden": false}],
    "tunnels": [], "busSequence": [{"color": 0, "arrivalOrder": 0, "capacity": 3}], "timeLimit": 60.0, "benchSlots": 3
}]=])
play(play.txt play.expected --scene MainMenu)
file(READ ${WORK}/data/settings.json settings)
foreach(want "\"MyLevelStars_1\": 3" "\"CurrentLevel\": 1")
  string(FIND "${settings}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "settings.json lacks ${want}:\n${settings}")
  endif()
endforeach()
snapshot(${WORK}/share after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "playing wrote into the installed content")
endif()
