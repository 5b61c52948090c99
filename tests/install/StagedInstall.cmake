# BUILD (the build folder), STAGE (a folder to install into).
function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nexit ${rc}\n${out}\n${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
endfunction()

foreach(prefix /usr /opt/quarry-leap)
  file(REMOVE_RECURSE ${STAGE})
  set(ENV{DESTDIR} ${STAGE})
  run_checked(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
  set(root ${STAGE}${prefix})
  foreach(f bin/quarryleap bin/quarryleap-levels share/quarryleap/Assets/Resources/Levels/level_1.json
            share/applications/org.quarryleap.quarryleap.desktop share/metainfo/org.quarryleap.quarryleap.metainfo.xml
            share/icons/hicolor/48x48/apps/org.quarryleap.quarryleap.png
            share/icons/hicolor/256x256/apps/org.quarryleap.quarryleap.png)
    if(NOT EXISTS ${root}/${f})
      message(FATAL_ERROR "${prefix}: ${f} was not installed")
    endif()
  endforeach()
  file(READ ${root}/share/icons/hicolor/48x48/apps/org.quarryleap.quarryleap.png head LIMIT 8 HEX)
  if(NOT head STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${prefix}: the 48x48 icon is not a PNG")
  endif()

  # The installed game plays a level to its win.
  run_checked(${root}/bin/quarryleap --headless --data ${STAGE}/data --level 1 --autoplay --seed 11)
  if(NOT last_out MATCHES "\nresult: Won\n$")
    message(FATAL_ERROR "${prefix}: the installed game did not win level 1:\n${last_out}")
  endif()
  # ... and from its own content: with its last level taken away it no longer offers it.
  file(GLOB installed_levels ${root}/share/quarryleap/Assets/Resources/Levels/level_*.json)
  list(LENGTH installed_levels count)
  file(REMOVE ${root}/share/quarryleap/Assets/Resources/Levels/level_${count}.json)
  execute_process(COMMAND ${root}/bin/quarryleap --headless --data ${STAGE}/data --level ${count} --autoplay
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  math(EXPR left "${count} - 1")
  if(rc EQUAL 0 OR NOT "${out}${err}" MATCHES "no level ${count} \\(levels 1.+${left} are installed\\)")
    message(FATAL_ERROR "${prefix}: the game read levels from outside its install (exit ${rc}):\n${out}\n${err}")
  endif()
  run_checked(${root}/bin/quarryleap-levels validate ${root}/share/quarryleap/Assets/Resources/Levels/level_1.json)
endforeach()

# A checker that is missing fails the test by name: a check left out in silence proves nothing.
find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
  message(FATAL_ERROR "appstreamcli is missing (package appstream; scripts/install-deps.sh installs it)")
endif()
run_checked(${APPSTREAMCLI} validate --no-net ${root}/share/metainfo/org.quarryleap.quarryleap.metainfo.xml)
find_program(DESKTOP_VALIDATE desktop-file-validate)
if(NOT DESKTOP_VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing (package desktop-file-utils; scripts/install-deps.sh installs it)")
endif()
run_checked(${DESKTOP_VALIDATE} ${root}/share/applications/org.quarryleap.quarryleap.desktop)
