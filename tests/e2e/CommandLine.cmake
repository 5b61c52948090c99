# The game's command line, case by case: the exit code and the one line it prints.
#   GAME, CONTENT (the e2e levels 1-4), REFUSED (content whose level 1 the game refuses), SCRIPT (a
#   script that parses), DATA (a scratch folder), WINDOW (ON when the game has a window).
# Each case: a name, the exit code, a text the output must hold, then the command line. For exit 2
# the whole of stderr must be that one line.
set(failures "")
function(expect name want_exit want_text)
  file(REMOVE_RECURSE ${DATA})
  file(MAKE_DIRECTORY ${DATA})
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  set(all "${out}${err}")
  set(problem "")
  if(NOT rc STREQUAL want_exit)
    string(APPEND problem " exit code ${rc} (want ${want_exit});")
  endif()
  string(FIND "${all}" "${want_text}" at)
  if(at EQUAL -1)
    string(APPEND problem " no '${want_text}';")
  endif()
  if(want_exit EQUAL 2)
    string(REGEX MATCHALL "\n" newlines "${err}")
    list(LENGTH newlines lines)
    if(NOT lines EQUAL 1 OR NOT out STREQUAL "")
      string(APPEND problem " not one line on stderr;")
    endif()
  endif()
  if(problem)
    set(failures "${failures}\n${name}:${problem}\n  stdout: ${out}\n  stderr: ${err}" PARENT_SCOPE)
  endif()
endfunction()

set(run ${GAME} --data ${DATA} --content ${CONTENT})
set(headless ${run} --headless)

# Bad command lines: exit 2, one line that says what was wrong.
expect("level not a number" 2 "quarryleap: --level: abc is not a level number" ${headless} --level abc)
expect("level zero" 2 "--level: 0 is not a level number" ${headless} --level 0)
expect("level too large" 2 "--level: 99999999999999999999 is not a level number" ${headless} --level 99999999999999999999)
expect("frames not a number" 2 "--frames: abc is not a number of frames (0 to 2147483647)" ${headless} --frames abc)
expect("frames negative" 2 "--frames: -3 is not a number of frames" ${headless} --frames -3)
expect("seed not a number" 2 "--seed: 1e3 is not a seed" ${headless} --seed 1e3)
expect("level without a value" 2 "--level needs a value" ${headless} --level)
expect("unknown option" 2 "--bogus" ${headless} --bogus)
expect("unknown scene" 2 "no scene named 'Nowhere'" ${headless} --scene Nowhere)
expect("script that does not parse" 2 "bad_script.txt:3: unknown command 'jump'" ${headless} --level 1
       --script ${CMAKE_CURRENT_LIST_DIR}/scripts/bad_script.txt)
expect("help" 0 "--level" ${GAME} --help)
# Options that cannot work together: exit 2, one line.
expect("screenshot headless" 2 "quarryleap: --screenshot needs a window; it cannot be used with --headless"
       ${headless} --screenshot ${DATA}/shot.png --frames 5)
# A list drops an empty argument: the shell passes it.
expect("empty data folder" 2 "quarryleap: --data: an empty folder name"
       sh -c "\"$0\" --data '' --content \"$1\" --headless" ${GAME} ${CONTENT})
expect("script on a folder" 2 "quarryleap: --script: ${DATA} is a folder, not a script" ${headless} --level 1 --script ${DATA})
expect("autoplay in the menu" 2 "quarryleap: --autoplay plays a level; it cannot start in the scene MainMenu"
       ${headless} --level 1 --autoplay --scene MainMenu)
expect("autoplay and a script" 2 "quarryleap: --autoplay and --script both play the level; use one"
       ${headless} --level 1 --autoplay --script ${SCRIPT})
expect("frame times headless" 2 "quarryleap: --frame-times needs a window; it cannot be used with --headless"
       ${headless} --frame-times ${DATA}/times.txt --frames 5)
# A headless bot stops after --frames N, done or not: in 5 frames it cannot have won level 1.
execute_process(COMMAND ${headless} --level 1 --autoplay --frames 5 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT out MATCHES "result: (Paused|Playing)\n")
  set(failures "${failures}\nautoplay for 5 frames: exit ${rc}\n  stdout: ${out}\n  stderr: ${err}")
endif()
if(WINDOW)
  expect("window size" 2 "quarryleap: --windowed: 5x5 is not a window size" env -u DISPLAY -u WAYLAND_DISPLAY ${run} --windowed 5x5)
endif()

# What the command line names is not there: exit 1, in every mode.
foreach(mode "--frames;5" "--autoplay" "--script;${SCRIPT}")
  expect("no such level (${mode})" 1 "error: no level 999 (levels 1–4 are installed)" ${headless} --level 999 ${mode})
endforeach()
file(WRITE ${DATA}-file "")
expect("data on a file" 1 "error: --data ${DATA}-file is not a folder"
       ${GAME} --data ${DATA}-file --content ${CONTENT} --headless)
expect("no level folder" 1 "error: --content ${DATA} has no Assets/Resources/Levels folder"
       ${GAME} --data ${DATA} --content ${DATA} --headless)

# A level that is there but refused: --level opens it, and the run says why and fails.
set(reason "error: level 1: gridSize 0 x 3 is outside 1 x 1 .. 16 x 16")
expect("refused level, autoplay" 1 "${reason}" ${GAME} --data ${DATA} --content ${REFUSED} --headless --level 1 --autoplay)
expect("refused level, opened" 1 "${reason}" ${GAME} --data ${DATA} --content ${REFUSED} --headless --level 1 --frames 5)
expect("good level, opened" 0 "" ${headless} --level 2 --frames 5)

# No display: refused, unless the player chose a video driver.
if(WINDOW)
  set(bare env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy)
  set(no_display "quarryleap: no display found (set DISPLAY, run under xvfb-run, or use --headless)")
  expect("no display, window" 1 "${no_display}" ${bare} ${run} --frames 5)
  expect("no display, screenshot" 1 "${no_display}" ${bare} ${run} --screenshot ${DATA}/shot.png --frames 5)
  expect("no display, chosen driver" 0 "" ${bare} SDL_VIDEODRIVER=offscreen ${run} --frames 5)
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
