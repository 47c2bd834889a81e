# CPack 3.25 writes no Multi-Arch field. Run by CPack after packing (after
# debian_ldconfig_trigger.cmake): each package named in
# CPACK_INKBAND_MULTIARCH_SAME gets "Multi-Arch: same" in its control file
# and is packed again with dpkg-deb (timestamps from SOURCE_DATE_EPOCH, as
# CPack's own).
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/deb_repack.cmake)

foreach(deb ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND ${dpkg_deb} --field ${deb} Package OUTPUT_VARIABLE package
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT package IN_LIST CPACK_INKBAND_MULTIARCH_SAME)
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/inkband-multiarch)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  run(${dpkg_deb} --control ${deb} ${tree}/DEBIAN)
  run(${dpkg_deb} --extract ${deb} ${tree})
  file(READ ${tree}/DEBIAN/control control)
  if(control MATCHES "\nMulti-Arch:")
    message(FATAL_ERROR "${deb} has a Multi-Arch field already")
  endif()
  string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" control
                       "${control}")
  if(NOT control MATCHES "\nMulti-Arch: same\n")
    message(FATAL_ERROR "${deb}: no Architecture line in its control file")
  endif()
  file(WRITE ${tree}/DEBIAN/control "${control}")
  repack_deb(${tree} ${deb})
endforeach()
