# Inspects one stream that must be rejected and checks the fault reported.
#   cmake -DTOOL=inkband -DSTREAM=file.prn "-DOPTIONS=--grey|--media|7" \
#         "-DFAULT=fault at byte ..." -P check_rejected.cmake
# OPTIONS holds the job options, separated by |.
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
require_defined(check_rejected.cmake TOOL STREAM OPTIONS FAULT)
string(REPLACE "|" ";" options "${OPTIONS}")
execute_process(COMMAND ${TOOL} inspect ${STREAM} ${options}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said
                ERROR_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "inspect exited with ${status}, not 1 (a fault): ${said}")
endif()
if(NOT said STREQUAL "inkband: ${STREAM}: ${FAULT}")
  message(FATAL_ERROR "inspect said\n  ${said}\nnot\n  inkband: ${STREAM}: ${FAULT}")
endif()
