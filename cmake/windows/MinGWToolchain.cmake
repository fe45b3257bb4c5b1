# The part the two MinGW-w64 toolchain files share: the compilers, and Wine to run what is built
# (tests, gtest_discover_tests) on this Linux machine.
# The including file sets QUESTROVIA_MINGW_TRIPLE, QUESTROVIA_WINE_ARCH and CMAKE_SYSTEM_PROCESSOR.
include(${CMAKE_CURRENT_LIST_DIR}/MinGWCompilers.cmake)

# Windows programs run under Wine in a prefix of their own, with the MinGW runtime DLLs and the
# DLLs of every prefix the build is given (Qt's bin/) on Wine's search path.
set(_WineRun ${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows-wine)
cmake_path(NORMAL_PATH _WineRun)
set(_WineDllDirs "")
foreach(Prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND _WineDllDirs --dll-dir ${Prefix}/bin)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${_WineRun} --arch ${QUESTROVIA_WINE_ARCH} ${_WineDllDirs} --)

unset(_WineRun)
unset(_WineDllDirs)

# gtest_discover_tests lists a test program's tests when ctest runs rather than right after it is
# linked: building never starts Wine, and a tree builds on a machine that cannot run what it builds
# (32-bit programs where 32-bit Wine cannot start).
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
