# The Debian packages, made by CPack from this build tree (make package, or
# cpack --config CPackConfig.cmake in the tree). One package per install
# component:
#   runtime      libinkband<soversion>      the shared library under its soname
#   development  libinkband-dev             header, .so link, inkband.pc, CMake package
#   tool         inkband-tools              the inkband tool and its man page
#   cups         printer-driver-inkband     CUPS filter, PPDs, driver file
#   app          inkband-printer-app        printer application, systemd unit, man page
# A component whose part is not built here (no libcups, no PAPPL) gives no
# package. Why CPack and not debhelper, and every lintian finding that
# remains: docs/packaging.md.

set(INKBAND_DEB_MAINTAINER "inkband developers <inkband-devel@example.org>"
    CACHE STRING "Maintainer field of the Debian packages")

# Component, package name, section, summary line; the long descriptions are
# packaging/descriptions/<component>.txt.
set(deb_runtime libinkband${INKBAND_SOVERSION} libs
    "raster output library of an ink-jet printer driver")
set(deb_development libinkband-dev libdevel
    "raster output library of an ink-jet printer driver - development files")
set(deb_tool inkband-tools graphics "print documents and images as an ink-jet printer's raster stream")
set(deb_cups printer-driver-inkband text "CUPS driver for the inkband ink-jet printers")
set(deb_app inkband-printer-app net "IPP Everywhere printer application for inkband printers")

# Only the components that this tree installs something for.
get_cmake_property(installed_components COMPONENTS)
set(components "")
foreach(component runtime development tool cups app)
  if(component IN_LIST installed_components)
    list(APPEND components ${component})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkband)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the inkband developers")
set(CPACK_PACKAGE_CONTACT ${INKBAND_DEB_MAINTAINER})
# Each package has a synopsis of its own (below): an empty common summary
# keeps CPack from putting the project's before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${INKBAND_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/inkband")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from the shared libraries that each package's programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs and library stripped, gzipped man pages, the copyright and
# changelog files in /usr/share/doc.
# Reproducible: every timestamp in the packages is SOURCE_DATE_EPOCH, taken
# when packing from the changelog's date unless the environment gives one.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_before_packing.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_docs.cmake)
# The library's ldconfig trigger instead of the ldconfig calls that CPack
# writes into its maintainer scripts.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_ldconfig_trigger.cmake
                              ${CMAKE_CURRENT_LIST_DIR}/debian_multiarch.cmake)
set(CPACK_INKBAND_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_INKBAND_STRIP ${CMAKE_STRIP})
set(CPACK_INKBAND_MAINTAINER ${INKBAND_DEB_MAINTAINER})
set(CPACK_INKBAND_COMPONENTS "")

foreach(component ${components})
  string(TOUPPER ${component} upper)
  list(GET deb_${component} 0 package)
  list(GET deb_${component} 1 section)
  list(GET deb_${component} 2 summary)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/descriptions/${component}.txt long)
  string(STRIP "${long}" long)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${long}")
  list(APPEND CPACK_INKBAND_COMPONENTS "${component}=${package}")
endforeach()

# The library: its shlibs file (what a program linking libinkband.so.N
# depends on) and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The symbols file names the version that brought each of the ten calls
# (all 0.1.0), so that a program needs no newer library than its calls do.
list(GET deb_runtime 0 runtime_package)
set(SOVERSION ${INKBAND_SOVERSION})
set(PACKAGE ${runtime_package})
configure_file(${CMAKE_CURRENT_LIST_DIR}/symbols.in ${CMAKE_CURRENT_BINARY_DIR}/debian/symbols @ONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/triggers
                                               ${CMAKE_CURRENT_BINARY_DIR}/debian/symbols)
# Library and development files can be installed for several architectures
# side by side, once they lie in the architecture's own library folder
# (lib/x86_64-linux-gnu, as the package preset's /usr prefix gives).
# CPack 3.25 has no Multi-Arch setting: debian_multiarch.cmake adds the field.
set(CPACK_INKBAND_MULTIARCH_SAME "")
if(CMAKE_INSTALL_LIBDIR MATCHES "^lib/[^/]+-[^/]+$")
  list(GET deb_runtime 0 runtime_name)
  list(GET deb_development 0 development_name)
  set(CPACK_INKBAND_MULTIARCH_SAME ${runtime_name} ${development_name})
endif()
# The development files are for exactly this build of the library.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${runtime_package} (= ${PROJECT_VERSION})")
# The driver's PPDs run the filter after CUPS's own filters have turned a
# document into CUPS raster. Nothing is restarted: cupsd finds new PPDs and
# filters when a queue is added.
set(CPACK_DEBIAN_CUPS_PACKAGE_DEPENDS "cups-filters")
set(CPACK_DEBIAN_CUPS_PACKAGE_RECOMMENDS "cups")
# The printer application's unit: stopped on remove, its links and the
# application's state and spool removed on purge; never enabled or started
# on install.
set(CPACK_DEBIAN_APP_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/app-scripts/postinst ${CMAKE_CURRENT_LIST_DIR}/app-scripts/prerm
    ${CMAKE_CURRENT_LIST_DIR}/app-scripts/postrm)
# PDF and PostScript documents are rendered with Ghostscript, by the printer
# application and by `inkband print doc.pdf`; PNG, JPEG and raster need it not.
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "ghostscript")
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "ghostscript")

# A cross build against the architecture's Debian packages (the
# package-arm64 preset, INKBAND_CROSS_SYSROOT from scripts/arm64-sysroot):
# the packages are for that Debian architecture, and dpkg-shlibdeps finds the
# libraries the programs link in the sysroot and their packages, with those
# packages' shlibs and symbols files, in the sysroot's dpkg database
# (debian_cross.cmake sets it up when packing). The package check runs the
# programs under the emulator.
set(CPACK_INKBAND_DPKG_ADMINDIR "")
set(deb_arch "")
set(deb_emulator "")
if(CMAKE_CROSSCOMPILING AND INKBAND_CROSS_SYSROOT)
  execute_process(COMMAND dpkg-architecture -f -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR deb_arch STREQUAL "")
    message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
  set(CPACK_INKBAND_DPKG_ADMINDIR ${INKBAND_CROSS_SYSROOT}/var/lib/dpkg)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      ${INKBAND_CROSS_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE}
      ${INKBAND_CROSS_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
  string(JOIN " " deb_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# What the package check (tests/package/check_packages.sh) needs to know of
# this tree.
string(REPLACE ";" "," packaged "${CPACK_INKBAND_COMPONENTS}")
set(INKBAND_DEB_COMPONENTS ${packaged} CACHE INTERNAL "The Debian packages, component=package")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/debian-packages.env
     "VERSION=${PROJECT_VERSION}\nSOVERSION=${INKBAND_SOVERSION}\nLIBDIR=${CMAKE_INSTALL_LIBDIR}\n"
     "CC=${CMAKE_C_COMPILER}\nCOMPONENTS=${packaged}\nARCH=${deb_arch}\n"
     "EMULATOR=${deb_emulator}\nSYSROOT=${INKBAND_CROSS_SYSROOT}\n")

include(CPack)
