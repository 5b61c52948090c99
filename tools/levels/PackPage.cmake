# Writes the level pack's page from `rate --json`: LEVELS/README.md (the pack's rules, its chapters and
# a table of every level with its idea and figures) and LEVELS/random_play.svg (the random-play win
# rate, timer on, over the level numbers, on a log scale, with each chapter's mean).
#   cmake -DTOOL=build/tools/quarryleap-levels -DLEVELS=Assets/Resources/Levels
#         -DIDEAS=tools/levels/ideas.tsv -P tools/levels/PackPage.cmake
execute_process(COMMAND ${TOOL} rate --json ${LEVELS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "rate --json: exit ${rc}\n${err}")
endif()

# The chapters' names are the level map's own (kChapterNames in game/ui/LevelMapUI.cpp).
get_filename_component(source_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
file(READ ${source_root}/game/ui/LevelMapUI.cpp map_source)
string(REGEX MATCH "kChapterNames\\[\\] = {([^}]*)}" names_block "${map_source}")
string(REGEX MATCHALL "\"[^\"]*\"" quoted "${CMAKE_MATCH_1}")
set(chapters "")
foreach(name IN LISTS quoted)
  string(REPLACE "\"" "" name "${name}")
  list(APPEND chapters "${name}")
endforeach()
list(LENGTH chapters chapter_count)
if(chapter_count EQUAL 0)
  message(FATAL_ERROR "no chapter names found in game/ui/LevelMapUI.cpp")
endif()

# Hand-written ideas, by level number.
file(STRINGS ${IDEAS} idea_lines)
foreach(line IN LISTS idea_lines)
  if(line MATCHES "^([0-9]+)\t(.*)$")
    set(idea_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()

function(word_count n out_var)
  set(words one two three four five six seven eight nine ten)
  if(n GREATER 0 AND n LESS_EQUAL 10)
    math(EXPR i "${n} - 1")
    list(GET words ${i} w)
  else()
    set(w "${n}")
  endif()
  set(${out_var} "${w}" PARENT_SCOPE)
endfunction()

# "3.4" style percentages from wins of tries, with one decimal.
function(percent wins tries out_var)
  math(EXPR tenths "(${wins} * 1000 + ${tries} / 2) / ${tries}")
  math(EXPR whole "${tenths} / 10")
  math(EXPR frac "${tenths} % 10")
  set(${out_var} "${whole}.${frac}" PARENT_SCOPE)
endfunction()

# A JSON number as CMake reads it back ("6.7400000000000002") to `decimals` places, rounded.
function(fixed value decimals out_var)
  if(NOT value MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    message(FATAL_ERROR "not a decimal: ${value}")
  endif()
  set(whole "${CMAKE_MATCH_1}")
  string(SUBSTRING "${CMAKE_MATCH_3}0000000" 0 7 frac)
  string(REGEX REPLACE "^0+([0-9])" "\\1" frac_trim "${frac}")
  math(EXPR scaled "${whole} * 10000000 + ${frac_trim}")
  set(unit 1)
  foreach(i RANGE 1 ${decimals})
    math(EXPR unit "${unit} * 10")
  endforeach()
  if(decimals EQUAL 0)
    set(unit 1)
  endif()
  math(EXPR step "10000000 / ${unit}")
  math(EXPR rounded "(${scaled} + ${step} / 2) / ${step}")
  if(decimals EQUAL 0)
    set(${out_var} "${rounded}" PARENT_SCOPE)
    return()
  endif()
  math(EXPR int_part "${rounded} / ${unit}")
  math(EXPR frac_part "${rounded} % ${unit} + ${unit}")
  string(SUBSTRING "${frac_part}" 1 ${decimals} frac_text)
  set(${out_var} "${int_part}.${frac_text}" PARENT_SCOPE)
endfunction()

string(JSON tries GET "${out}" tries)
string(JSON count LENGTH "${out}" levels)
math(EXPR last "${count} - 1")
set(table "")
set(points "")
set(marks "")
# Log scale: thresholds of 10^(k/20) in thousandths of a percent, from 0.1 % to 100 %.
set(steps 100;112;126;141;158;178;200;224;251;282;316;355;398;447;501;562;631;708;794;891;1000;1122;1259;1413;1585;1778;1995;2239;2512;2818;3162;3548;3981;4467;5012;5623;6310;7079;7943;8913;10000;11220;12589;14125;15849;17783;19953;22387;25119;28184;31623;35481;39811;44668;50119;56234;63096;70795;79433;89125;100000)
set(left 60)
set(top 20)
set(plot_w 760)
set(plot_h 300)
function(y_of value out_var)  # value in thousandths of a percent
  set(k 0)
  foreach(step IN LISTS steps)
    if(value LESS step)
      break()
    endif()
    math(EXPR k "${k} + 1")
  endforeach()
  if(k GREATER 60)
    set(k 60)
  endif()
  math(EXPR y "${top} + ${plot_h} - ${k} * ${plot_h} / 60")
  set(${out_var} ${y} PARENT_SCOPE)
endfunction()
function(x_of n out_var)
  math(EXPR x "${left} + (${n} - 1) * ${plot_w} / (${count} - 1)")
  set(${out_var} ${x} PARENT_SCOPE)
endfunction()

foreach(i RANGE ${last})
  math(EXPR n "${i} + 1")
  foreach(key file width height dinosaurs colours tunnels hidden holes benchSlots stages timeLimit botSeconds slack
              randomWins randomWinsInTime greedy taps states)
    string(JSON ${key} GET "${out}" levels ${i} ${key})
  endforeach()
  math(EXPR chapter "(${n} - 1) / 10")
  list(LENGTH chapters chapter_count)
  if(chapter GREATER_EQUAL chapter_count)
    math(EXPR chapter "${chapter_count} - 1")
  endif()
  list(GET chapters ${chapter} chapter_name)
  if(DEFINED idea_${n})
    set(idea "${idea_${n}}")
  else()
    # What the level asks for, from its figures.
    word_count(${colours} c)
    word_count(${stages} s)
    set(idea "${chapter_name}: ${c} colours in ${s} stages")
    if(benchSlots EQUAL 1)
      string(APPEND idea ", one seat")
    else()
      word_count(${benchSlots} b)
      string(APPEND idea ", ${b} seats")
    endif()
    if(tunnels GREATER 0)
      word_count(${tunnels} t)
      if(tunnels EQUAL 1)
        string(APPEND idea ", a tunnel")
      else()
        string(APPEND idea ", ${t} tunnels")
      endif()
    endif()
    if(hidden GREATER 0)
      string(APPEND idea ", ${hidden} hidden")
    endif()
    if(holes GREATER 0)
      string(APPEND idea ", ${holes} holes")
    endif()
    string(APPEND idea ".")
  endif()
  percent(${randomWins} ${tries} r)
  percent(${randomWinsInTime} ${tries} rt)
  fixed("${timeLimit}" 0 timeLimit)
  fixed("${botSeconds}" 1 botSeconds)
  fixed("${slack}" 2 slack)
  string(APPEND table "| ${n} | ${width} × ${height} | ${dinosaurs} | ${benchSlots} | ${stages} | ${timeLimit} | ${botSeconds} | ${slack} | ${r} % | ${rt} % | ${greedy} | ${states} | ${idea} |\n")

  # The plot: one point per level; a zero rate sits on the floor.
  math(EXPR value "${randomWinsInTime} * 100000 / ${tries}")
  y_of(${value} y)
  x_of(${n} x)
  string(APPEND points "${x},${y} ")
  string(APPEND marks "  <circle cx=\"${x}\" cy=\"${y}\" r=\"2.5\" fill=\"#2a6fb0\"><title>level ${n}: ${rt} %</title></circle>\n")
  if(NOT DEFINED sum_${chapter})
    set(sum_${chapter} 0)
    set(size_${chapter} 0)
  endif()
  math(EXPR sum_${chapter} "${sum_${chapter}} + ${randomWinsInTime}")
  math(EXPR size_${chapter} "${size_${chapter}} + 1")
endforeach()

# Chapter means as steps, and the axes.
set(means "")
set(chapter_rows "")
list(LENGTH chapters chapter_count)
math(EXPR last_chapter "${chapter_count} - 1")
foreach(c RANGE ${last_chapter})
  if(NOT DEFINED sum_${c})
    continue()
  endif()
  math(EXPR first "${c} * 10 + 1")
  math(EXPR final "${first} + ${size_${c}} - 1")
  math(EXPR value "${sum_${c}} * 100000 / (${tries} * ${size_${c}})")
  y_of(${value} y)
  x_of(${first} x1)
  x_of(${final} x2)
  string(APPEND means "  <line x1=\"${x1}\" y1=\"${y}\" x2=\"${x2}\" y2=\"${y}\" stroke=\"#d0662a\" stroke-width=\"2\"/>\n")
  list(GET chapters ${c} name)
  math(EXPR tries_all "${tries} * ${size_${c}}")
  percent(${sum_${c}} ${tries_all} mean)
  string(APPEND chapter_rows "| ${first}–${final} | ${name} | ${mean} % |\n")
endforeach()
set(grid "")
foreach(label "0.1 %;100" "1 %;1000" "10 %;10000" "100 %;100000")
  list(GET label 0 text)
  list(GET label 1 value)
  y_of(${value} y)
  math(EXPR right "${left} + ${plot_w}")
  math(EXPR ty "${y} + 4")
  string(APPEND grid "  <line x1=\"${left}\" y1=\"${y}\" x2=\"${right}\" y2=\"${y}\" stroke=\"#ccc\"/>\n  <text x=\"${left}\" y=\"${ty}\" dx=\"-6\" text-anchor=\"end\">${text}</text>\n")
endforeach()
math(EXPR axis_y "${top} + ${plot_h} + 18")
set(xlabels "")
foreach(n 1 10 20 30 40 50 60 70 80 90 100)
  if(n GREATER count)
    break()
  endif()
  x_of(${n} x)
  string(APPEND xlabels "  <text x=\"${x}\" y=\"${axis_y}\" text-anchor=\"middle\">${n}</text>\n")
endforeach()
math(EXPR svg_w "${left} + ${plot_w} + 20")
math(EXPR svg_h "${top} + ${plot_h} + 44")
math(EXPR title_y "${svg_h} - 4")
math(EXPR mid_x "${left} + ${plot_w} / 2")
file(WRITE ${LEVELS}/random_play.svg
"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"${svg_w}\" height=\"${svg_h}\" font-family=\"sans-serif\" font-size=\"11\">
  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>
${grid}${xlabels}  <polyline points=\"${points}\" fill=\"none\" stroke=\"#2a6fb0\" stroke-opacity=\"0.4\"/>
${marks}${means}  <text x=\"${mid_x}\" y=\"${title_y}\" text-anchor=\"middle\">level (blue: random play wins, timer on, ${tries} tries; orange: chapter mean)</text>
</svg>
")

file(WRITE ${LEVELS}/README.md
"# Level pack

One file per level, `level_N.json`, numbered from 1 without gaps; `levelNumber` inside each file is
its number. The files are written as the editor writes them (4-space indent) so they stay readable.

Every level passes the editor's validator with no rule skipped, is proven winnable by the solver
(`quarryleap-levels solve level_N.json`), and is won by the autoplay bot in the headless game within
its time (`tests/game/LevelPackTest.cpp` checks all three for every file). Its difficulty is measured
by `quarryleap-levels rate` (`tools/levels/CheckPackCurve.cmake` holds the pack to its curve):

- levels 1–15 teach one idea each, in the order the first-steps cards show them: tap, a way out,
  stages, the bench, stage order, hidden dinosaurs, tunnels, holes, a one-seat bench, the timer;
- random play (a random dinosaur that can move, tap after tap) wins less and less: its mean over each
  chapter of ten levels is below the chapter before, no level after 20 is won by it more than half the
  time, none after 50 more than 10 %, none after 80 more than 2 %;
- from level 10 on the time limit is 1.3 to 3 times the bot's time;
- later levels get harder by what must be planned (stage order against a small bench, tunnels that
  release into the way, hidden colours, decoys no stage takes), not by size: few boards are 8 × 8.

Levels 16–100, except 17, 22 and 28, were made by `quarryleap-levels generate` from
`tools/levels/pack.tsv` (its options and the seed picked for each level; `tools/levels/make_pack.py`
writes them, or searches seeds again for a level whose random-play rate leaves its range), then
checked as above. This page is written by `tools/levels/PackPage.cmake` from `rate --json`.

`daily/` holds the stored daily levels, `daily_B_K.json` for progress band B, which
`quarryleap-levels generate --daily` falls back to on a day whose generation finds no level.

![Random play's win rate over the levels](random_play.svg)

The level map shows the pack in these chapters of ten, each under the name of its idea.

| Levels | Chapter | Random play wins (timer on, mean) |
|---|---|---|
${chapter_rows}
Columns: Bench is its seats; Bot is the game time of the solver's winning order on the game's clock
(the autoplay bot plays it so; a quick player can beat it); Slack is the time limit over it; Random is
the share of ${tries} random tries won with the timer ignored, and with it on; Greedy is the greedy
player (feed the portal, else bench the colour needed soonest): won, late (after the limit) or lost;
States is what the solver searched. Dinosaurs counts include those waiting in tunnels.

| Level | Board | Dinosaurs | Bench | Stages | Time (s) | Bot (s) | Slack | Random | Random, timer on | Greedy | States | Idea |
|---|---|---|---|---|---|---|---|---|---|---|---|---|
${table}")
message(STATUS "wrote ${LEVELS}/README.md and ${LEVELS}/random_play.svg for ${count} levels")
