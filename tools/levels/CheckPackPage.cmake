# The levels folder's page is the one PackPage.cmake writes from `rate --json` for the levels shipped:
# written again on a copy, README.md and random_play.svg come out the same.
#   TOOL, LEVELS (the shipped folder), IDEAS (tools/levels/ideas.tsv), PAGE (PackPage.cmake), WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB levels ${LEVELS}/level_*.json)
file(COPY ${levels} DESTINATION ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -DTOOL=${TOOL} -DLEVELS=${WORK} -DIDEAS=${IDEAS} -P ${PAGE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "PackPage.cmake: exit ${rc}\n${out}${err}")
endif()
foreach(name README.md random_play.svg)
  file(READ ${LEVELS}/${name} shipped)
  file(READ ${WORK}/${name} written)
  if(NOT shipped STREQUAL written)
    message(FATAL_ERROR "${LEVELS}/${name} is not the page rate gives now: write it again with\n"
                        "  cmake -DTOOL=build/tools/quarryleap-levels -DLEVELS=Assets/Resources/Levels "
                        "-DIDEAS=tools/levels/ideas.tsv -P tools/levels/PackPage.cmake")
  endif()
endforeach()
