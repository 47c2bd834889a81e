# CPack runs this after installing each component into its staging folder
# and before packing: what Debian wants of every package but an install does
# not make. For each package:
#   ELF programs and libraries            stripped as dh_strip does
#   usr/share/doc/PACKAGE/copyright       (packaging/copyright, machine-readable)
#   usr/share/doc/PACKAGE/changelog.gz    (packaging/changelog.in)
#   usr/share/man/.../*.N                 gzipped, as man finds them
# The packages' names come from debian_packages.cmake as component=package.
cmake_minimum_required(VERSION 3.21)
find_program(gzip gzip REQUIRED)

function(gzip_into source target)
  execute_process(COMMAND ${gzip} -9 --no-name --stdout ${source} OUTPUT_FILE ${target}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
  file(CHMOD ${target} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(work ${CPACK_TOPLEVEL_DIRECTORY}/inkband-debian-docs)
file(MAKE_DIRECTORY ${work})
set(VERSION ${CPACK_PACKAGE_VERSION})
set(MAINTAINER ${CPACK_INKBAND_MAINTAINER})
configure_file(${CPACK_INKBAND_SOURCE_DIR}/packaging/changelog.in ${work}/changelog @ONLY)

foreach(entry ${CPACK_INKBAND_COMPONENTS})
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 component)
  list(GET entry 1 package)
  # cpack -D CPACK_COMPONENTS_ALL=... packs some of them only.
  if(NOT component IN_LIST CPACK_COMPONENTS_ALL)
    continue()
  endif()
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  if(NOT IS_DIRECTORY ${root})
    message(FATAL_ERROR "debian_docs: no staging folder ${root}")
  endif()

  set(doc ${root}/share/doc/${package})
  file(MAKE_DIRECTORY ${doc})
  file(COPY ${CPACK_INKBAND_SOURCE_DIR}/packaging/copyright DESTINATION ${doc}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  gzip_into(${work}/changelog ${doc}/changelog.gz)

  # Debug information, symbols no one links against and the compiler's
  # notes out; the dynamic symbols stay.
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${root}/*)
  foreach(file ${files})
    if(IS_SYMLINK ${file})
      continue()
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      execute_process(COMMAND ${CPACK_INKBAND_STRIP} --remove-section=.comment
                              --remove-section=.note --strip-unneeded ${file} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${CPACK_INKBAND_STRIP} ${file} failed")
      endif()
    endif()
  endforeach()

  file(GLOB_RECURSE pages ${root}/share/man/*.[1-9])
  foreach(page ${pages})
    gzip_into(${page} ${page}.gz)
    file(REMOVE ${page})
  endforeach()
endforeach()
