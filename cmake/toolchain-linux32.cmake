# 32-bit x86 Linux build with the host's gcc and Debian's multilib packages
# (g++-12-multilib). The programs run natively, so this is not a cross-build.
#
#   cmake -S . -B build-linux32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux32.cmake
#
# Debian's g++-multilib adds only the link /usr/include/asm to the x86-64
# kernel headers (which serve -m32 as well), and it conflicts with the cross
# compilers of the ARM builds. install-deps installs g++-12-multilib without
# it, and the build makes the same link in a folder of its own.
set(INKBAND_M32_FLAGS "-m32")
if(NOT EXISTS /usr/include/asm AND EXISTS /usr/include/x86_64-linux-gnu/asm)
  set(INKBAND_M32_INCLUDE ${CMAKE_BINARY_DIR}/m32-include)
  file(MAKE_DIRECTORY ${INKBAND_M32_INCLUDE})
  if(NOT EXISTS ${INKBAND_M32_INCLUDE}/asm)
    file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm ${INKBAND_M32_INCLUDE}/asm SYMBOLIC)
  endif()
  string(APPEND INKBAND_M32_FLAGS " -idirafter ${INKBAND_M32_INCLUDE}")
endif()
set(CMAKE_C_FLAGS_INIT "${INKBAND_M32_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${INKBAND_M32_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# Libraries come from the i386 multiarch and lib32 folders only; a 64-bit
# library found by accident would fail at link time.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB64_PATHS FALSE)
set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB32_PATHS TRUE)
# The packaged GoogleTest is 64-bit only: build it from /usr/src/googletest.
set(INKBAND_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from /usr/src/googletest")
