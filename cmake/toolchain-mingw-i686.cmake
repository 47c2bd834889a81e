# Cross-build for 32-bit Windows with Debian's mingw-w64 i686 toolchain.
#
#   cmake -S . -B build-windows32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
#
# The programs the build produces run under Wine: CTest starts them through
# cmake/wine-run.sh, which keeps a Wine prefix of its own inside the build
# directory and prepares it once.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(INKBAND_MINGW_TRIPLE i686-w64-mingw32)

# Debian ships two thread models. The posix one has std::thread and
# std::mutex for tests that need them; every program and the DLL link the
# runtime statically, so neither model adds a runtime DLL.
foreach(variant posix win32 "")
  if(variant)
    set(suffix "-${variant}")
  else()
    set(suffix "")
  endif()
  find_program(INKBAND_MINGW_CXX ${INKBAND_MINGW_TRIPLE}-g++${suffix})
  find_program(INKBAND_MINGW_CC ${INKBAND_MINGW_TRIPLE}-gcc${suffix})
  if(INKBAND_MINGW_CXX AND INKBAND_MINGW_CC)
    break()
  endif()
  unset(INKBAND_MINGW_CXX CACHE)
  unset(INKBAND_MINGW_CC CACHE)
endforeach()
if(NOT INKBAND_MINGW_CXX OR NOT INKBAND_MINGW_CC)
  message(FATAL_ERROR "${INKBAND_MINGW_TRIPLE}-g++ not found: install g++-mingw-w64-i686 "
                      "(scripts/install-deps does)")
endif()

set(CMAKE_C_COMPILER ${INKBAND_MINGW_CC})
set(CMAKE_CXX_COMPILER ${INKBAND_MINGW_CXX})
set(CMAKE_RC_COMPILER ${INKBAND_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${INKBAND_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump for PE files")
set(CMAKE_NM ${INKBAND_MINGW_TRIPLE}-nm CACHE FILEPATH "nm for COFF objects")
set(CMAKE_DLLTOOL ${INKBAND_MINGW_TRIPLE}-dlltool CACHE FILEPATH "dlltool for import libraries")

set(CMAKE_FIND_ROOT_PATH /usr/${INKBAND_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A bare Wine has no MinGW runtime DLLs: link libgcc, libstdc++ and
# winpthread into every program and into inkband.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
                                    ${CMAKE_BINARY_DIR}/wineprefix)
endif()
