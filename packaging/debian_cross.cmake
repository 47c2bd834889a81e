# A cross build's packages (CPACK_INKBAND_DPKG_ADMINDIR set, see
# debian_packages.cmake): dpkg-shlibdeps, which CPack runs for the Depends,
# reads the programs with the architecture's objdump (DEB_HOST_ARCH) and
# asks dpkg-query which package holds each library it finds in the sysroot,
# and for that package's shlibs and symbols files, in the sysroot's dpkg
# database (DPKG_ADMINDIR), not the machine's.
if(CPACK_INKBAND_DPKG_ADMINDIR)
  set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  set(ENV{DPKG_ADMINDIR} ${CPACK_INKBAND_DPKG_ADMINDIR})
endif()
