# 64-bit Windows programs with Debian's MinGW-w64 (posix threads), run under 64-bit Wine.
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QUESTROVIA_MINGW_TRIPLE x86_64-w64-mingw32)
set(QUESTROVIA_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/windows/MinGWToolchain.cmake)
