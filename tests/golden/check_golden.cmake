# Prints the sample jobs with a sample host (under the emulator where there
# is one) and compares every stream with its golden copy byte for byte; the
# host must write exactly the golden set.
#   cmake "-DHOST=[emulator|]program" -DGOLDEN_DIR=... -DWORK_DIR=... -P check_golden.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
require_defined(check_golden.cmake HOST GOLDEN_DIR WORK_DIR)
string(REPLACE "|" ";" host "${HOST}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${host} ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${host} ${WORK_DIR} failed (${status}):\n${out}")
endif()

file(GLOB golden RELATIVE ${GOLDEN_DIR} ${GOLDEN_DIR}/*.prn)
file(GLOB written RELATIVE ${WORK_DIR} ${WORK_DIR}/*.prn)
list(SORT golden)
list(SORT written)
if(NOT golden STREQUAL written)
  message(FATAL_ERROR "the host wrote [${written}], the golden streams are [${golden}]")
endif()
set(differ "")
foreach(stream ${golden})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${stream}
                          ${GOLDEN_DIR}/${stream} RESULT_VARIABLE status)
  if(status EQUAL 0)
    message(STATUS "${stream}: as golden")
  else()
    list(APPEND differ ${stream})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "streams that differ from their golden copies: ${differ}")
endif()
