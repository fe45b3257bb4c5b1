# 32-bit Windows programs with Debian's MinGW-w64 (posix threads), run under 32-bit Wine: the
# build a device library that exists only as a 32-bit DLL needs.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR X86)
set(QUESTROVIA_MINGW_TRIPLE i686-w64-mingw32)
set(QUESTROVIA_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/windows/MinGWToolchain.cmake)
