# 32-bit ARM Linux with hardware floating point (ARMv7), built with g++-arm-linux-gnueabihf and tested under qemu-arm.
#
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(INKBAND_CROSS_TRIPLE arm-linux-gnueabihf)
set(INKBAND_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
