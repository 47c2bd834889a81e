# Checks the one-way stack of folders: reads every #include "..." line of the
# library, the host layers and the programs under ROOT and fails when a file
# reaches a folder that stands above it or beside it. Run as
#   cmake -DROOT=<source tree> -P check_includes.cmake
#
# The stack, lowest first (a folder may include its own files and those named):
#   src/config, src/encode   nothing but the standard library
#   src/platform             nothing
#   src/job                  platform, the public header
#   src/stream               job, encode, config, the public header
#   src/interface            stream, job, encode, config, the public header
#   host/base                the C++ standard library only
#   host/image               base and the host's view of the library (below)
#   host/print               image, base and the host's view
#   host/inspect             print, image, base and the host's view
#   host/document            print, image, base and the host's view
#   tools/, cups/, app/      the host layers and the host's view
# The host's view of the library: the public header, the settings-record
# accessors (job/settings_record.h, not the job context), config/ and the
# stream decoders (encode/packbits_decode.h, encode/dot_unpack.h) and the
# processor-feature questions (encode/cpu_features.h).
# Tests, fuzzers and benchmarks may reach internals and are not checked.
cmake_minimum_required(VERSION 3.21)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_includes.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(host_view public job/settings_record.h config encode/packbits_decode.h encode/dot_unpack.h
              encode/cpu_features.h)
set(allowed_config config)
set(allowed_encode encode)
set(allowed_platform platform)
set(allowed_job job platform public)
set(allowed_stream stream job encode config public)
set(allowed_interface interface stream job encode config public)
set(allowed_host_base host_base)
set(allowed_host_image host_image host_base ${host_view})
set(allowed_host_print host_print host_image host_base ${host_view})
set(allowed_host_inspect host_inspect host_print host_image host_base ${host_view})
set(allowed_host_document host_document host_print host_image host_base ${host_view})
set(host_layers host_base host_image host_print host_inspect host_document)
set(allowed_tools tools ${host_layers} ${host_view})
set(allowed_cups cups ${host_layers} ${host_view})
set(allowed_app app ${host_layers} ${host_view})

# layer_of(<var> <path relative to ROOT>): the layer a file belongs to, or
# "outside" for anything the stack does not name (tests, fuzz, bench, ...).
function(layer_of out path)
  set(layer outside)
  if(path STREQUAL "include/inkband/output.h")
    set(layer public)
  elseif(path MATCHES "^src/(config|encode|platform|job|stream|interface)/")
    set(layer ${CMAKE_MATCH_1})
  elseif(path MATCHES "^host/(base|image|print|inspect|document)/")
    set(layer host_${CMAKE_MATCH_1})
  elseif(path MATCHES "^(tools|cups|app)/")
    set(layer ${CMAKE_MATCH_1})
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# resolve(<var> <including file's folder> <included name>): the included file
# relative to ROOT, searched the way the build's include paths do (beside the
# including file, then src/, include/ and host/); empty when not found.
function(resolve out dir name)
  set(found "")
  foreach(base "${dir}" "${ROOT}/src" "${ROOT}/include" "${ROOT}/host")
    if(EXISTS "${base}/${name}" AND NOT IS_DIRECTORY "${base}/${name}")
      get_filename_component(full "${base}/${name}" REALPATH)
      file(RELATIVE_PATH found "${ROOT}" "${full}")
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(files "")
foreach(folder src host tools cups app)
  if(IS_DIRECTORY "${ROOT}/${folder}")
    file(GLOB_RECURSE found LIST_DIRECTORIES false "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
         "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp")
    list(APPEND files ${found})
  endif()
endforeach()
list(SORT files)

set(faults 0)
set(checked 0)
foreach(file ${files})
  file(RELATIVE_PATH relative "${ROOT}" "${file}")
  layer_of(from "${relative}")
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
    elseif(line MATCHES "#[ \t]*include[ \t]*<((inkband|config|encode|platform|job|stream|interface|base|image|print|inspect|document)/[^>]+)>")
      # A project header spelled as a system one is checked all the same.
      set(name "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    resolve(target "${dir}" "${name}")
    if(target STREQUAL "")
      message("${relative}: includes \"${name}\", which is no file of the tree")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    layer_of(to "${target}")
    set(ok FALSE)
    if(from STREQUAL to)
      set(ok TRUE)
    else()
      # A host-view entry names a whole folder (config) or one header.
      string(REGEX REPLACE "^(src|host)/" "" short "${target}")
      foreach(entry ${allowed_${from}})
        if(entry STREQUAL to OR entry STREQUAL short)
          set(ok TRUE)
          break()
        endif()
      endforeach()
    endif()
    if(NOT ok)
      message("${relative}: includes ${target} (${from} may not reach ${to})")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) break the one-way stack")
endif()
message("one-way stack holds: ${checked} includes in ${file_count} files")
