# What makes an executable one of the project's programs: where it is built, where it finds a
# device library, and what `cmake --install` and the package put in place for it.

# The installed programs' own folder for a device library, beside the system loader's path:
# <libdir>/questrovia. The program reaches it relative to its own directory, so an installation
# may move (another --prefix, a package unpacked anywhere).
set(QUESTROVIA_DEVICE_LIBRARY_DIR "${CMAKE_INSTALL_LIBDIR}/questrovia")
file(RELATIVE_PATH QUESTROVIA_DEVICE_LIBRARY_FROM_BIN
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${QUESTROVIA_DEVICE_LIBRARY_DIR}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  file(RELATIVE_PATH QUESTROVIA_DEVICE_LIBRARY_FROM_BIN
    "${CMAKE_INSTALL_FULL_BINDIR}" "${QUESTROVIA_DEVICE_LIBRARY_DIR}")
endif()

# questrovia_program(Target): the program lands in the build root and finds a libVORDAX.so placed
# beside it (on Windows a VORDAX.dll); installed, it goes to the binary directory and finds one in
# the device library folder above. Its man page packaging/man/<Target>.1.in goes with it.
#
# Build tree and installation share one RUNPATH: $ORIGIN, then the device library folder. When the
# two differ, CMake pads the build tree's with ':' to make room for the installed one, and the
# loader reads those empty entries as the current folder: the program would load a libVORDAX.so
# from wherever it was started.
function(questrovia_program Target)
  if(WIN32)
    # Windows looks for a program's DLLs in its own folder first: the program sits in the build
    # root, where a test puts a VORDAX.dll, and is installed flat beside Qt's DLLs.
    set_target_properties(${Target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    install(TARGETS ${Target} RUNTIME DESTINATION .)
    return()
  endif()
  set(Runpath "$ORIGIN:$ORIGIN/${QUESTROVIA_DEVICE_LIBRARY_FROM_BIN}")
  set_target_properties(${Target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${Runpath}"
  )
  install(TARGETS ${Target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Man pages are installed compressed, as Debian keeps them.
  set(Page ${CMAKE_BINARY_DIR}/man/${Target}.1)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${Target}.1.in ${Page} @ONLY)
  add_custom_command(OUTPUT ${Page}.gz
    COMMAND gzip -9 -n -f -k ${Page}
    DEPENDS ${Page}
    COMMENT "Compressing the man page ${Target}.1"
    VERBATIM
  )
  add_custom_target(${Target}_man ALL DEPENDS ${Page}.gz)
  install(FILES ${Page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
