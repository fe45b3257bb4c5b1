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

# Header-only libraries are the same for every target: the build machine's own, seen through a
# folder that holds them alone (its /usr/include is Linux's C library, never to be on a Windows
# compile's include path).
set(_HeaderOnly ${CMAKE_BINARY_DIR}/header-only)
foreach(Library IN ITEMS nlohmann_json:nlohmann)
  string(REPLACE ":" ";" Library "${Library}")
  list(GET Library 0 _Package)
  list(GET Library 1 _Headers)
  if(EXISTS /usr/share/cmake/${_Package} AND NOT EXISTS ${_HeaderOnly}/share/cmake/${_Package})
    file(MAKE_DIRECTORY ${_HeaderOnly}/share/cmake ${_HeaderOnly}/include)
    file(CREATE_LINK /usr/share/cmake/${_Package} ${_HeaderOnly}/share/cmake/${_Package} SYMBOLIC)
    file(CREATE_LINK /usr/include/${_Headers} ${_HeaderOnly}/include/${_Headers} SYMBOLIC)
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${_HeaderOnly})
unset(_HeaderOnly)
unset(_Package)
unset(_Headers)

# pkg-config sees only libraries built for the target: the build machine's own .pc files describe
# Linux libraries (libmosquitto, say), whose headers and objects a Windows build cannot use.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${QUESTROVIA_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
