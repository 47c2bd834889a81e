# Runs the sample hosts of the three builds and compares their streams byte
# for byte: the Windows hosts under the emulator (Wine), the native 64-bit
# and the 32-bit Linux ones directly. Every host must write the same set of
# streams, none of them empty. The native print_sample example prints the
# same "sample" page; its streams must be those of the sample hosts too.
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
require_defined(compare_streams.cmake EMULATOR DLL LOAD_DLL_HOST IMPORT_HOST NATIVE_HOST LINUX32_HOST
                PRINT_SAMPLE WORK_DIR)
string(REPLACE "|" ";" emulator "${EMULATOR}")

foreach(host NATIVE_HOST LINUX32_HOST PRINT_SAMPLE)
  if(NOT EXISTS ${${host}})
    message("${${host}} not built: skipped")
    return()
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
set(runs windows-loaded windows-linked native linux32 print_sample)
set(windows-loaded_command ${emulator} ${LOAD_DLL_HOST} ${DLL})
set(windows-linked_command ${emulator} ${IMPORT_HOST})
set(native_command ${NATIVE_HOST})
set(linux32_command ${LINUX32_HOST})
set(print_sample_command ${PRINT_SAMPLE})

foreach(run ${runs})
  set(dir ${WORK_DIR}/${run})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${${run}_command} ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${run}: ${${run}_command} ${dir} failed (${rc}):\n${out}${err}")
  endif()
  file(GLOB streams RELATIVE ${dir} ${dir}/*.prn)
  list(SORT streams)
  set(${run}_streams "${streams}")
endforeach()

set(failures "")
if(NOT native_streams)
  list(APPEND failures "the native host wrote no stream")
endif()
# The sample hosts write every job's streams, print_sample its page's.
set(hosts windows-loaded windows-linked linux32)
set(sample_streams sample-mode0.prn sample-mode1.prn)
foreach(run ${hosts})
  if(NOT "${${run}_streams}" STREQUAL "${native_streams}")
    list(APPEND failures "${run} wrote [${${run}_streams}], native [${native_streams}]")
  endif()
endforeach()
if(NOT "${print_sample_streams}" STREQUAL "${sample_streams}")
  list(APPEND failures "print_sample wrote [${print_sample_streams}], not [${sample_streams}]")
endif()

foreach(stream ${native_streams})
  file(SIZE ${WORK_DIR}/native/${stream} size)
  if(size EQUAL 0)
    list(APPEND failures "${stream} is empty")
  endif()
  file(SHA256 ${WORK_DIR}/native/${stream} expected)
  foreach(run ${hosts} print_sample)
    if(EXISTS ${WORK_DIR}/${run}/${stream})
      file(SHA256 ${WORK_DIR}/${run}/${stream} got)
      if(NOT got STREQUAL expected)
        list(APPEND failures "${run}/${stream} differs from native/${stream}")
      endif()
    endif()
  endforeach()
  message(STATUS "${stream}: ${size} bytes")
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "streams differ between builds:\n  ${text}")
endif()
