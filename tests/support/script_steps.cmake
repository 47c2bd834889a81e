# Shared by the test scripts run with cmake -P: checking that the caller
# passed every variable, and running one step of a script.

# require_defined(<script> <variable>...): stops the script when the caller
# did not pass one of the variables.
function(require_defined script)
  foreach(var ${ARGN})
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${script}: ${var} not given")
    endif()
  endforeach()
endfunction()

# run(<what> <command> <argument>...): runs the command and stops the script
# with its output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}")
  endif()
endfunction()
