# Shows that check_source_lists.cmake catches what it is for: a small tree in
# WORK with a listed source, one no list names, one whose name only a longer
# name contains, and a folder that globs; the check must fail and name each.
#   cmake -DCHECK=<check_source_lists.cmake> -DWORK=<scratch folder> -P check_source_lists_rejects.cmake
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/job/CMakeLists.txt" "add_library(job OBJECT memory_block.cpp)\n")
file(WRITE "${WORK}/src/job/memory_block.cpp" "")
file(WRITE "${WORK}/src/job/forgotten.cpp" "")
file(WRITE "${WORK}/src/job/block.cpp" "")  # only memory_block.cpp is listed
file(WRITE "${WORK}/bench/CMakeLists.txt" "file(GLOB sources \${dir}/*.cpp)\n")
file(WRITE "${WORK}/bench/timing.cpp" "")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECK}" RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(result EQUAL 0)
  message(FATAL_ERROR "the source-list check passed a tree with unlisted sources")
endif()
foreach(line "src/job/forgotten.cpp: named in no" "src/job/block.cpp: named in no"
             "bench/CMakeLists.txt: globs" "bench/timing.cpp: named in no" "4 source")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "the source-list check did not report: ${line}")
  endif()
endforeach()
if(out MATCHES "memory_block.cpp: named")
  message(FATAL_ERROR "the source-list check reported a listed source")
endif()
