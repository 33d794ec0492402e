# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix,
# mingw-w64-tools). Test programs run under Wine (wine64) through the cross-compiling emulator,
# so ctest and gtest_discover_tests work as in a native build. scripts/windows-check.sh uses it:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZUBRA_CORE_ONLY=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZUBRA_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model: std::thread, std::mutex and std::condition_variable as on Linux.
set(CMAKE_C_COMPILER ${ZUBRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUBRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUBRA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZUBRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: the C and C++ run-times and winpthread linked in, so an .exe runs on
# a bare Windows (or Wine) without the compiler's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine, headless and quiet, in a prefix of the build folder's own (created on first use).
find_program(ZUBRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ZUBRA_WINE NAMES wine64 wine)
if(ZUBRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY=
      ${ZUBRA_WINE})
endif()
