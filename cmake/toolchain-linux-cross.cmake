# Cross-build for another Linux architecture with Debian's cross compilers
# (g++-TRIPLE); the programs run under qemu-user with the cross libraries of
# /usr/TRIPLE as their root. Included by the toolchain file of each
# architecture (toolchain-aarch64.cmake, ...), which names the triple and the
# emulator in INKBAND_CROSS_TRIPLE and INKBAND_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${INKBAND_CROSS_TRIPLE})

find_program(INKBAND_CROSS_CXX ${INKBAND_CROSS_TRIPLE}-g++)
find_program(INKBAND_CROSS_CC ${INKBAND_CROSS_TRIPLE}-gcc)
find_program(INKBAND_CROSS_EMULATOR ${INKBAND_CROSS_QEMU})
if(NOT INKBAND_CROSS_CXX OR NOT INKBAND_CROSS_CC OR NOT INKBAND_CROSS_EMULATOR)
  message(FATAL_ERROR "${INKBAND_CROSS_TRIPLE}-g++ or ${INKBAND_CROSS_QEMU} not found: install "
                      "g++-${INKBAND_CROSS_TRIPLE} and qemu-user (scripts/install-deps does)")
endif()
set(CMAKE_C_COMPILER ${INKBAND_CROSS_CC})
set(CMAKE_CXX_COMPILER ${INKBAND_CROSS_CXX})

set(INKBAND_CROSS_ROOT /usr/${INKBAND_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${INKBAND_CROSS_ROOT})

# INKBAND_CROSS_SYSROOT: a folder of the architecture's Debian packages,
# unpacked (scripts/arm64-sysroot makes one), for the programs' libraries:
# libpng, libcups, PAPPL and the rest. Headers, libraries and pkg-config
# files are found there first; the cross compiler keeps its own C library
# and headers, and the linker follows the libraries' own needs through
# -rpath-link. The programs run under qemu with that folder as their root,
# which holds the same C library as Debian's package.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES INKBAND_CROSS_SYSROOT)
if(INKBAND_CROSS_SYSROOT)
  if(NOT EXISTS ${INKBAND_CROSS_SYSROOT}/usr/lib/${INKBAND_CROSS_TRIPLE})
    message(FATAL_ERROR "INKBAND_CROSS_SYSROOT ${INKBAND_CROSS_SYSROOT} holds no "
                        "usr/lib/${INKBAND_CROSS_TRIPLE}: make it with scripts/arm64-sysroot")
  endif()
  set(CMAKE_FIND_ROOT_PATH ${INKBAND_CROSS_SYSROOT} ${INKBAND_CROSS_ROOT})
  set(INKBAND_CROSS_ROOT ${INKBAND_CROSS_SYSROOT})
  # The architecture's own headers (jconfig.h and the like) lie in the
  # multiarch folder, which the cross compiler does not search by itself.
  foreach(lang C CXX)
    set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES
        ${INKBAND_CROSS_SYSROOT}/usr/include/${INKBAND_CROSS_TRIPLE})
  endforeach()
  # On every link line, whatever linker flags a preset sets.
  foreach(lang C CXX)
    set(CMAKE_${lang}_STANDARD_LIBRARIES
        "-Wl,-rpath-link,${INKBAND_CROSS_SYSROOT}/lib/${INKBAND_CROSS_TRIPLE} -Wl,-rpath-link,${INKBAND_CROSS_SYSROOT}/usr/lib/${INKBAND_CROSS_TRIPLE}")
  endforeach()
  # Its library folders are the target's system folders, as /usr/lib/TRIPLE
  # is natively: no RPATH names them (the installed programs would keep the
  # build's folder in their string table, and two checkouts would build
  # different programs).
  list(APPEND CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES
       ${INKBAND_CROSS_SYSROOT}/lib/${INKBAND_CROSS_TRIPLE}
       ${INKBAND_CROSS_SYSROOT}/usr/lib/${INKBAND_CROSS_TRIPLE})
  # pkg-config reads only the folder's files and puts its paths before theirs.
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${INKBAND_CROSS_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
      "${INKBAND_CROSS_SYSROOT}/usr/lib/${INKBAND_CROSS_TRIPLE}/pkgconfig:${INKBAND_CROSS_SYSROOT}/usr/share/pkgconfig")
  unset(ENV{PKG_CONFIG_PATH})
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${INKBAND_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user finds the program's loader and libraries under -L.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INKBAND_CROSS_EMULATOR} -L ${INKBAND_CROSS_ROOT})
endif()
# The packaged GoogleTest is for the build machine: build it from /usr/src/googletest.
set(INKBAND_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from /usr/src/googletest")
