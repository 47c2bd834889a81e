# 32-bit x86 Linux build with the host's gcc and Debian's multilib packages
# (g++-multilib). The programs run natively, so this is not a cross-build.
#
#   cmake -S . -B build-linux32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux32.cmake
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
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
