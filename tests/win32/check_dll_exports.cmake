# Checks inkband.dll the way a host and a bare Wine see it:
#  - its export table names exactly the ten calls, undecorated;
#  - it imports nothing but KERNEL32 and msvcrt (no MinGW runtime DLL);
#  - its import library offers the __stdcall symbols _imp__Name@N;
#  - the library's own objects define the calls as _Name@N, which proves the
#    __stdcall convention and one 32-bit slot (N / 4) per argument;
#  - those objects take memory only from the global-memory calls: they use
#    GlobalAlloc, GlobalLock, GlobalHandle, GlobalUnlock and GlobalFree, and
#    no C or C++ allocator.
#
# cmake -DOBJDUMP=... -DNM=... -DDLL=... -DIMPLIB=... -DOBJECTS=... -P check_dll_exports.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
require_defined(check_dll_exports.cmake OBJDUMP NM DLL IMPLIB OBJECTS)

# Each call with the bytes of its arguments.
set(calls
    OutputOpen@4 OutputInitTwo@12 OutputInit@8 OutputClose@4 OutputInitPart@8
    OutputProduce@12 OutputProduceTwo@12 OutputComplete@8 OutputFlush@8 OutputFormFeed@12)
set(plain_names "")
foreach(call ${calls})
  string(REGEX REPLACE "@[0-9]+$" "" name ${call})
  list(APPEND plain_names ${name})
endforeach()
list(SORT plain_names)

set(failures "")

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
string(REPLACE "\n" ";" dump_lines "${dump}")
set(in_table FALSE)
set(exported "")
set(imported "")
foreach(line IN LISTS dump_lines)
  if(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
    set(in_table TRUE)
  elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  elseif(in_table)
    set(in_table FALSE)
  endif()
  if(line MATCHES "DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll_name)
    list(APPEND imported "${dll_name}")
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL plain_names)
  list(APPEND failures "exports are [${exported}], expected exactly [${plain_names}]")
endif()
foreach(dll_name IN LISTS imported)
  if(NOT dll_name MATCHES "^(kernel32|msvcrt)\\.dll$")
    list(APPEND failures "imports ${dll_name}, which a bare Wine or Windows does not have")
  endif()
endforeach()

function(defined_symbols file type out)
  execute_process(COMMAND ${NM} ${ARGN} ${file} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${file} failed")
  endif()
  string(REPLACE "\n" ";" text_lines "${text}")
  set(found "")
  foreach(line IN LISTS text_lines)
    if(line MATCHES "^[0-9a-fA-F]* *${type} (.+)$")
      list(APPEND found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

defined_symbols(${IMPLIB} "I" import_symbols)
defined_symbols(${OBJECTS} "T" code_symbols)
defined_symbols(${OBJECTS} "U" needed_symbols -u)
foreach(call ${calls})
  if(NOT "__imp__${call}" IN_LIST import_symbols)
    list(APPEND failures "import library lacks __imp__${call}")
  endif()
  if(NOT "_${call}" IN_LIST code_symbols)
    list(APPEND failures "the library does not define _${call} (__stdcall with its argument bytes)")
  endif()
endforeach()

foreach(call GlobalAlloc@8 GlobalLock@4 GlobalHandle@4 GlobalUnlock@4 GlobalFree@4)
  if(NOT "__imp__${call}" IN_LIST needed_symbols)
    list(APPEND failures "the library's blocks do not use ${call}")
  endif()
endforeach()
foreach(symbol IN LISTS needed_symbols)
  # C allocators, and operator new and delete in their mangled forms.
  if(symbol MATCHES "^_(malloc|calloc|realloc|free|strdup|_aligned_malloc)$|^__Z(nw|na|dl|da)")
    list(APPEND failures "the library calls ${symbol} instead of its block routines")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
message(STATUS "${DLL}: the ten calls undecorated, only KERNEL32 and msvcrt, only global memory")
