# Installation in the GNU layout (GNUInstallDirs), as a C library is found:
#   LIBDIR/libinkband.so.0.1.0, .so.0 (the soname), .so    component runtime
#     (Windows: BINDIR/inkband.dll, LIBDIR/libinkband.dll.a)
#   INCLUDEDIR/inkband/output.h                           component development
#   LIBDIR/pkgconfig/inkband.pc                           component development
#   LIBDIR/cmake/inkband/inkbandConfig.cmake, ...Version.cmake, inkbandTargets.cmake
# The tool installs its program and man page itself (tools/inkband), the CUPS
# driver and the printer application theirs, under the same prefix.
# CMAKE_INSTALL_PREFIX and DESTDIR both apply; the files that name installed
# paths (inkband.pc, the printer application's unit) name them under the
# prefix of the install.
include(CMakePackageConfigHelpers)

set(INKBAND_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/inkband)

install(
  TARGETS inkband
  EXPORT inkbandTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/inkband/output.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/inkband COMPONENT development)

install(EXPORT inkbandTargets NAMESPACE inkband:: DESTINATION ${INKBAND_CMAKE_PACKAGE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/inkbandConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/inkbandConfig.cmake
                              INSTALL_DESTINATION ${INKBAND_CMAKE_PACKAGE_DIR})
# 0.x: a minor release may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/inkbandConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/inkbandConfig.cmake
              ${PROJECT_BINARY_DIR}/inkbandConfigVersion.cmake
        DESTINATION ${INKBAND_CMAKE_PACKAGE_DIR} COMPONENT development)

# pkg-config: plain paths under the prefix the install is made under
# (-I/usr/include, not a path from the .pc file's folder up), unless a folder
# was given as an absolute path.
include(${CMAKE_CURRENT_LIST_DIR}/install_for_prefix.cmake)
function(inkband_pc_path out dir)
  if(IS_ABSOLUTE ${dir})
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
set(INKBAND_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
inkband_pc_path(INKBAND_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
inkband_pc_path(INKBAND_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/inkband.pc.in ${PROJECT_BINARY_DIR}/inkband.pc @ONLY)
inkband_install_for_prefix(${PROJECT_BINARY_DIR}/inkband.pc ${CMAKE_INSTALL_LIBDIR}/pkgconfig
                           development "prefix=${CMAKE_INSTALL_PREFIX}\n" "prefix=@PREFIX@\n")
