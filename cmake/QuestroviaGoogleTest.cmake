# GoogleTest for the tests: the build machine's own package in a native build; in a cross build
# (the Windows programs) the installed libraries are the wrong kind, so GoogleTest is built here
# for the target from Debian's source package (googletest, /usr/src/googletest). Either way the
# tests link GTest::gtest, GTest::gtest_main and GTest::gmock.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(QUESTROVIA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's source, built for the target in a cross build")
if(NOT EXISTS ${QUESTROVIA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's source is not in ${QUESTROVIA_GOOGLETEST_SOURCE}: a cross build "
    "builds it for the target; install Debian's googletest package (scripts/windows-deps)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "GoogleTest is part of the build, not of its installation" FORCE)
# Static libraries, GoogleTest's default: the test programs need no GoogleTest DLL under Wine.
add_subdirectory(${QUESTROVIA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
