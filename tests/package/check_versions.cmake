# Every place a version shows must name the project version:
#  - the shared library's file name and soname (the major version);
#  - the public header's INKBAND_VERSION_* macros;
#  - inkband --version and the man page's title line;
#  - the pkg-config file.
# The Debian packages' versions are checked where they are built
# (check_packages.cmake).
#
#   cmake -DVERSION=0.1.0 -DSOVERSION=0 -DLIBRARY=.../libinkband.so.0.1.0
#         -DREADELF=readelf -DHEADER=.../output.h -DTOOL=.../inkband
#         -DMANPAGE=.../inkband.1 -DPC_FILE=.../inkband.pc -P check_versions.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
require_defined(check_versions.cmake VERSION SOVERSION LIBRARY READELF HEADER)
set(failures "")

get_filename_component(library_name ${LIBRARY} NAME)
if(NOT library_name STREQUAL "libinkband.so.${VERSION}")
  list(APPEND failures "the library is ${library_name}, not libinkband.so.${VERSION}")
endif()
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[([^]]*)\\]")
  list(APPEND failures "${READELF} -d ${LIBRARY} shows no soname")
elseif(NOT CMAKE_MATCH_1 STREQUAL "libinkband.so.${SOVERSION}")
  list(APPEND failures "the soname is ${CMAKE_MATCH_1}, not libinkband.so.${SOVERSION}")
endif()
string(REGEX MATCH "^[0-9]+" major ${VERSION})
if(NOT SOVERSION STREQUAL major)
  list(APPEND failures "the soname version ${SOVERSION} is not the major version of ${VERSION}")
endif()

file(READ ${HEADER} header)
set(header_version "")
foreach(part MAJOR MINOR PATCH)
  if(header MATCHES "#define INKBAND_VERSION_${part} ([0-9]+)")
    list(APPEND header_version ${CMAKE_MATCH_1})
  else()
    list(APPEND failures "the header defines no INKBAND_VERSION_${part}")
  endif()
endforeach()
list(JOIN header_version "." header_version)
if(NOT header_version STREQUAL VERSION)
  list(APPEND failures "the header says ${header_version}")
endif()

if(DEFINED TOOL)
  execute_process(COMMAND ${TOOL} --version OUTPUT_VARIABLE said RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT said STREQUAL "inkband ${VERSION}")
    list(APPEND failures "inkband --version says '${said}' (status ${rc})")
  endif()
endif()
if(DEFINED MANPAGE)
  file(STRINGS ${MANPAGE} title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"inkband ${VERSION}\"")
    list(APPEND failures "the man page's title line is '${title}'")
  endif()
endif()

if(DEFINED PC_FILE)
  file(STRINGS ${PC_FILE} pc_version REGEX "^Version:")
  if(NOT pc_version STREQUAL "Version: ${VERSION}")
    list(APPEND failures "inkband.pc has '${pc_version}'")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "versions disagree with the project version ${VERSION}:\n  ${text}")
endif()
message(STATUS "library, soname, header, tool, man page and pkg-config file: ${VERSION}")
