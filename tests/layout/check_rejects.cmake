# Shows that check_includes.cmake catches what it is for: builds a small tree
# in WORK with one legal include and one forbidden include per kind of fault,
# runs the check on it and fails unless the check fails and names each fault.
#   cmake -DCHECK=<check_includes.cmake> -DWORK=<scratch folder> -P check_rejects.cmake
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${WORK}")

function(put path)
  set(text "")
  foreach(name ${ARGN})
    if(name MATCHES "^<")
      string(APPEND text "#include ${name}\n")
    else()
      string(APPEND text "#include \"${name}\"\n")
    endif()
  endforeach()
  file(WRITE "${WORK}/${path}" "${text}")
endfunction()

put(include/inkband/output.h)
put(src/platform/platform_memory.h)
put(src/job/settings_record.h inkband/output.h)
put(src/job/output_context.h job/settings_record.h platform/platform_memory.h)
put(src/config/plane_config.h)
put(src/encode/packbits.h job/output_context.h)      # encode reaches up into job
put(src/stream/band_flush.h interface/call_state.h)  # stream reaches up into interface
put(src/interface/call_state.h job/output_context.h)
put(host/base/host_error.h image/raster_image.h)     # base reaches up into image
put(host/image/raster_image.h base/host_error.h print/job_settings.h)  # image reaches up into print
put(host/print/job_settings.h job/settings_record.h config/plane_config.h image/raster_image.h)
put(host/inspect/stream_reader.h <inkband/output.h>)
put(tools/tool/main.cpp print/job_settings.h inspect/stream_reader.h
    job/output_context.h)                             # a tool reaches the job context
put(cups/filter.cpp encode/packbits.h)               # a filter reaches an encoder
put(app/main.cpp stream/missing.h)                   # not a file of the tree

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECK}" RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(result EQUAL 0)
  message(FATAL_ERROR "the include check passed a tree with forbidden includes")
endif()
set(expected
    "src/encode/packbits.h: includes src/job/output_context.h"
    "src/stream/band_flush.h: includes src/interface/call_state.h"
    "host/base/host_error.h: includes host/image/raster_image.h"
    "host/image/raster_image.h: includes host/print/job_settings.h"
    "tools/tool/main.cpp: includes src/job/output_context.h"
    "cups/filter.cpp: includes src/encode/packbits.h"
    "app/main.cpp: includes \"stream/missing.h\""
    "7 include\\(s\\) break")
foreach(line ${expected})
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "the include check did not report: ${line}")
  endif()
endforeach()
