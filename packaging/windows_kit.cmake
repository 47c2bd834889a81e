# Puts the Windows kit together and zips it:
#   inkband-VERSION-win32/
#     README.txt                   for Windows hosts (README-windows.txt.in)
#     bin/inkband.dll
#     include/inkband/output.h
#     lib/inkband.def              the ten calls with their __stdcall decorations
#     lib/libinkband.dll.a         the import library (MinGW, decorated names)
#     examples/print_sample.c      the sample host
#     copyright
#
#   cmake -DSOURCE_DIR=... -DVERSION=... -DDLL=... -DIMPLIB=... -DWORK_DIR=...
#         -DZIP=.../inkband-VERSION-win32.zip [-DSTRIP=strip] -P windows_kit.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var SOURCE_DIR VERSION DLL IMPLIB WORK_DIR ZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "windows_kit: ${var} not given")
  endif()
endforeach()

set(name inkband-${VERSION}-win32)
set(kit ${WORK_DIR}/${name})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${kit}/bin ${kit}/include/inkband ${kit}/lib ${kit}/examples)

file(COPY ${DLL} DESTINATION ${kit}/bin)
# Without the debug sections that the development build keeps.
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-debug ${kit}/bin/inkband.dll RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "windows_kit: ${STRIP} failed on inkband.dll")
  endif()
endif()
file(COPY ${SOURCE_DIR}/include/inkband/output.h DESTINATION ${kit}/include/inkband)
file(COPY ${SOURCE_DIR}/src/interface/inkband.def DESTINATION ${kit}/lib)
file(COPY ${IMPLIB} DESTINATION ${kit}/lib)
file(COPY ${SOURCE_DIR}/examples/print_sample.c DESTINATION ${kit}/examples)
file(COPY ${SOURCE_DIR}/packaging/copyright DESTINATION ${kit})
configure_file(${SOURCE_DIR}/packaging/README-windows.txt.in ${kit}/README.txt @ONLY
               NEWLINE_STYLE CRLF)

# The same bytes for the same inputs: fixed times in the archive.
file(GLOB_RECURSE members RELATIVE ${WORK_DIR} ${kit}/*)
list(SORT members)
get_filename_component(zip ${ZIP} ABSOLUTE)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip --mtime=2026-01-01
                        ${members} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windows_kit: zipping ${kit} failed")
endif()
message(STATUS "Windows kit: ${zip}")
