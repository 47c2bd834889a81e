# 64-bit ARM Linux, built with g++-aarch64-linux-gnu and tested under qemu-aarch64.
#
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake
set(INKBAND_CROSS_TRIPLE aarch64-linux-gnu)
set(INKBAND_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
