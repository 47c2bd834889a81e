# 64-bit IBM Z Linux, big-endian, built with g++-s390x-linux-gnu and tested under qemu-s390x.
#
#   cmake -S . -B build-s390x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-s390x.cmake
set(INKBAND_CROSS_TRIPLE s390x-linux-gnu)
set(INKBAND_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
