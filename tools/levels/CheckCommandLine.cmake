# Every bad command line of `quarryleap-levels` (TOOL): exit code 2, nothing on stdout, and one line on
# stderr that names what was wrong. Each case is "arguments, split by ~ | text the line must hold".
set(cases
  "--bogus|quarryleap-levels: --bogus is not an option (see --help)"
  "|quarryleap-levels: a command is required: paths, validate, renumber, solve, rate or generate (see --help)"
  "bogus|bogus is not a command"
  "validate|validate: FILE|DIR is required"
  "validate~a.json~b.json|validate: unexpected argument b.json"
  "validate~--bogus~a.json|validate: --bogus is not an option"
  "renumber|renumber: DIR is required"
  "paths|paths: FILE is required"
  "--data|--data needs a value"
  "solve~--budget|solve: --budget needs a value"
  "solve~--budget~abc~a.json|solve: --budget: abc is not a number of states (1 to 18446744073709551615)"
  "solve~--budget~0~a.json|solve: --budget: 0 is not a number"
  "solve~--budget~18446744073709551616~a.json|solve: --budget: 18446744073709551616 is not a number"
  "solve~--seconds|solve: --seconds needs a value"
  "solve~--seconds~soon~a.json|solve: --seconds: soon is not a number of seconds (0 to 31536000)"
  "solve~--seconds~-1~a.json|solve: --seconds: -1 is not a number of seconds"
  "solve~--seconds~nan~a.json|solve: --seconds: nan is not a number of seconds"
  "solve~--seconds~2s~a.json|solve: --seconds: 2s is not a number of seconds"
  "solve~--memory|solve: --memory needs a value"
  "solve~--memory~lots~a.json|solve: --memory: lots is not a number of megabytes (1 to 1048576)"
  "solve~--memory~0~a.json|solve: --memory: 0 is not a number of megabytes"
  "solve~--memory~1.5~a.json|solve: --memory: 1.5 is not a number of megabytes"
  "solve~--memory~1048577~a.json|solve: --memory: 1048577 is not a number of megabytes")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} argText)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${case}" ${from} -1 want)
  string(REPLACE "~" ";" args "${argText}")
  execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  string(FIND "${err}" "${want}" found)
  if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR NOT lines EQUAL 1 OR found EQUAL -1)
    message(FATAL_ERROR "[${argText}]: exit code ${rc} (want 2), stdout:\n${out}stderr (want one line holding "
                        "'${want}'):\n${err}")
  endif()
endforeach()

# Help is not a fault.
execute_process(COMMAND ${TOOL} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "renumber")
  message(FATAL_ERROR "--help: exit code ${rc}, stdout:\n${out}")
endif()
