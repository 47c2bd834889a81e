# CPack writes a postinst and a postrm that run ldconfig into every package
# with a shared library in /usr/lib. Debian runs ldconfig through a dpkg
# trigger instead (the library package activates it: packaging/triggers), so
# this script, run by CPack after packing, takes the two scripts out of the
# library's package and packs it again with dpkg-deb.
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/deb_repack.cmake)

foreach(deb ${CPACK_PACKAGE_FILES})
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/inkband-repack)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  run(${dpkg_deb} --control ${deb} ${tree}/DEBIAN)
  if(NOT EXISTS ${tree}/DEBIAN/triggers)
    continue()
  endif()
  file(READ ${tree}/DEBIAN/postinst postinst)
  if(NOT postinst MATCHES "^#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"configure\" \\]; then\n\tldconfig\nfi\n$")
    message(FATAL_ERROR "${deb}: its postinst is not CPack's ldconfig call:\n${postinst}")
  endif()
  run(${dpkg_deb} --extract ${deb} ${tree})
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  repack_deb(${tree} ${deb})
endforeach()
