# Inspects one stream that must be rejected and checks the fault reported.
#   cmake -DTOOL=inkband -DSTREAM=file.prn "-DFAULT=fault at byte ..." -P check_rejected.cmake
foreach(var TOOL STREAM FAULT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_rejected.cmake: ${var} not given")
  endif()
endforeach()
execute_process(COMMAND ${TOOL} inspect ${STREAM} --grey --media 7 --quality 15
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said
                ERROR_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "inspect exited with ${status}, not 1 (a fault): ${said}")
endif()
if(NOT said STREQUAL "inkband: ${STREAM}: ${FAULT}")
  message(FATAL_ERROR "inspect said\n  ${said}\nnot\n  inkband: ${STREAM}: ${FAULT}")
endif()
