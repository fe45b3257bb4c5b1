# What shapes the Windows binaries: Debian's MinGW-w64 cross compilers with the posix thread model
# (std::thread and std::mutex need it) and a search that never strays into the build machine's own
# libraries. The Qt built for Windows is built with this file alone, and its cache is keyed by it.
# The including file sets QUESTROVIA_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR.

set(CMAKE_SYSTEM_NAME Windows)
# Windows 10 is the oldest Windows the programs are built for.
set(CMAKE_SYSTEM_VERSION 10.0)

set(_Triple ${QUESTROVIA_MINGW_TRIPLE})
foreach(Tool IN ITEMS gcc g++)
  find_program(_QuestroviaMinGW_${Tool} NAMES ${_Triple}-${Tool}-posix NO_CACHE)
  if(NOT _QuestroviaMinGW_${Tool})
    message(FATAL_ERROR "The MinGW-w64 compiler ${_Triple}-${Tool}-posix was not found: "
      "install it with scripts/windows-deps (Debian's g++-mingw-w64-*-posix)")
  endif()
endforeach()
set(CMAKE_C_COMPILER ${_QuestroviaMinGW_gcc})
set(CMAKE_CXX_COMPILER ${_QuestroviaMinGW_g++})
# The compilers carry a '-posix' suffix CMake does not look past when it derives the other tools'
# names, so they are named here.
set(CMAKE_RC_COMPILER ${_Triple}-windres)
set(CMAKE_AR /usr/bin/${_Triple}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB /usr/bin/${_Triple}-ranlib CACHE FILEPATH "Ranlib")
set(CMAKE_STRIP /usr/bin/${_Triple}-strip CACHE FILEPATH "Strip")
set(CMAKE_OBJDUMP /usr/bin/${_Triple}-objdump CACHE FILEPATH "Objdump")

# Libraries, headers and packages come from the MinGW sysroot and from the prefixes the build is
# given (the Qt built for Windows): never from /usr, whose GoogleTest or Qt are Linux ones.
set(CMAKE_FIND_ROOT_PATH /usr/${_Triple})
foreach(Prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${Prefix})
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

unset(_Triple)
