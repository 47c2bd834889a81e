# Unpacks the Windows kit as a host developer does, checks what it holds,
# builds its sample host against the kit's header and import library with
# the MinGW compiler, runs it beside the kit's inkband.dll under the emulator
# (Wine) and compares its streams with the native build's golden ones.
#
#   cmake -DKIT=...zip -DVERSION=... -DCC=i686-w64-mingw32-gcc "-DEMULATOR=wine-run.sh|prefix"
#         -DOBJDUMP=... -DGOLDEN_DIR=... -DWORK_DIR=... -P check_windows_kit.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)
require_defined(check_windows_kit.cmake KIT VERSION CC EMULATOR OBJDUMP GOLDEN_DIR WORK_DIR)
string(REPLACE "|" ";" emulator "${EMULATOR}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("unzipping the kit" ${CMAKE_COMMAND} -E tar xf ${KIT} WORKING_DIRECTORY ${WORK_DIR})

set(kit ${WORK_DIR}/inkband-${VERSION}-win32)
set(expected README.txt bin/inkband.dll copyright examples/print_sample.c
             include/inkband/output.h lib/inkband.def lib/libinkband.dll.a)
file(GLOB_RECURSE found RELATIVE ${kit} ${WORK_DIR}/*)
file(GLOB_RECURSE everything RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT found)
list(SORT expected)
list(LENGTH everything total)
list(LENGTH expected wanted)
if(NOT found STREQUAL expected OR NOT total EQUAL wanted)
  message(FATAL_ERROR "the kit holds [${everything}], not inkband-${VERSION}-win32/[${expected}]")
endif()
file(READ ${kit}/README.txt readme)
foreach(topic "Calling convention" "Loading the DLL" "Record layouts" "__stdcall" "LoadLibraryA"
              "OutputParams  190")
  string(FIND "${readme}" "${topic}" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.txt does not cover '${topic}'")
  endif()
endforeach()

# Linked through the import library: the program must import the calls from
# inkband.dll, not carry them.
set(build ${WORK_DIR}/host)
file(MAKE_DIRECTORY ${build})
run("compiling the sample host" ${CC} -std=c11 -Wall -Werror -I ${kit}/include
    ${kit}/examples/print_sample.c -L ${kit}/lib -linkband -o ${build}/print_sample.exe)
execute_process(COMMAND ${OBJDUMP} -p ${build}/print_sample.exe OUTPUT_VARIABLE dump)
if(NOT dump MATCHES "DLL Name: inkband\\.dll")
  message(FATAL_ERROR "print_sample.exe does not import from inkband.dll")
endif()
file(COPY ${kit}/bin/inkband.dll DESTINATION ${build})
run("running the sample host under ${emulator}" ${emulator} ${build}/print_sample.exe
    ${build}/streams)
foreach(mode 0 1)
  set(stream sample-mode${mode}.prn)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${build}/streams/${stream}
                          ${GOLDEN_DIR}/${stream} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the kit's sample host wrote a ${stream} unlike the native build's")
  endif()
endforeach()

# The README's MinGW lines as typed in a shell, in a copy of the kit: the
# import library made again from the .def, the sample linked through it. The
# program must import the plain names the DLL exports (OutputOpen, not
# OutputOpen@4, which the loader could not find).
set(typed ${WORK_DIR}/typed)
file(REMOVE_RECURSE ${typed})
file(COPY ${kit}/ DESTINATION ${typed})
file(STRINGS ${kit}/README.txt lines REGEX "^  i686-w64-mingw32-")
list(LENGTH lines typed_count)
if(NOT typed_count EQUAL 2)
  message(FATAL_ERROR "README.txt should give a dlltool and a gcc line, it gives [${lines}]")
endif()
foreach(line ${lines})
  run("README.txt: ${line}" sh -c "${line}" WORKING_DIRECTORY ${typed})
endforeach()
execute_process(COMMAND ${OBJDUMP} -p ${typed}/print_sample.exe OUTPUT_VARIABLE dump)
if(NOT dump MATCHES "[ \t]OutputOpen\n" OR dump MATCHES "Output[A-Za-z]+@")
  message(FATAL_ERROR "built as README.txt says, print_sample.exe does not import the plain "
                      "names:\n${dump}")
endif()
message(STATUS "the kit's sample host, linked through its import library, gives the native streams; "
               "README.txt's build lines work as typed")
