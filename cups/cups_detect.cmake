# Whether the CUPS driver can be built here: libcups (CMake's FindCups, as
# libcups2-dev has no pkg-config file) and the PPD compiler. Included by
# cups/ and by tests/cups/ (each runs it in its own scope); sets INKBAND_CUPS_FOUND and
# the programs the build and the tests use.
set(INKBAND_CUPS_FOUND FALSE)
set(INKBAND_CUPS_PPD_DIR ${PROJECT_BINARY_DIR}/cups/ppd)
if(WIN32 OR (CMAKE_CROSSCOMPILING AND NOT INKBAND_CROSS_SYSROOT))
  set(INKBAND_CUPS_MISSING "a cross build without INKBAND_CROSS_SYSROOT")
  return()
endif()
find_package(Cups QUIET)
find_program(INKBAND_PPDC ppdc)
find_program(INKBAND_CUPS_CONFIG cups-config)
if(NOT CUPS_FOUND)
  set(INKBAND_CUPS_MISSING "libcups (libcups2-dev)")
elseif(NOT INKBAND_PPDC)
  set(INKBAND_CUPS_MISSING "ppdc (cups-ppdc)")
elseif(NOT TARGET inkband_host_print)
  set(INKBAND_CUPS_MISSING "the print layer (libpng, libjpeg)")
else()
  set(INKBAND_CUPS_FOUND TRUE)
endif()
