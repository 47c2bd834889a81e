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
