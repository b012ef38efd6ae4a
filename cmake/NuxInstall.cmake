# What `cmake --install` puts into a prefix, and the Debian package CPack makes of it.
#
#   bin/                     nuxsql, nuxzip, htmlroundtrip, StarvaneUpdater, Sv7UpdateApp, and
#                            svhost as a link to the program in the private folder
#   lib/<arch>/nux/          the private folder: libnuxplatform.so with the platform's own programs
#                            beside it (regsvr32 and nuxjetimport, where CreateProcess looks for
#                            them), libQuillon.so,
#                            and the host program svhost with libNUXSV.so beside it, where
#                            LoadLibraryW("NUXSV.dll") finds the library for a host
#   libexec/nux/view         starts `svhost view` on the sample content (or on $NUX_PLATFORM_ROOT)
#   share/nux/sample-root/   the sample content laid out as a platform root, copied per user
#   share/applications/      the desktop entry of the reference viewer
#
# Every installed binary finds the private folder through a run path relative to its own place
# ($ORIGIN), so an installed tree works from any prefix and with the build tree gone.
include(GNUInstallDirs)

set(NUX_PRIVATE_DIR ${CMAKE_INSTALL_LIBDIR}/nux)
file(RELATIVE_PATH _bin_to_private /${CMAKE_INSTALL_BINDIR} /${NUX_PRIVATE_DIR})

set(_programs nuxsql nuxzip htmlroundtrip StarvaneUpdater Sv7UpdateApp)
set(_private svhost regsvr32 nuxjetimport nuxplatform NUXSV Quillon)
foreach(_t ${_programs} ${_private})
  if(NOT TARGET ${_t})
    message(FATAL_ERROR "install: target ${_t} is missing")
  endif()
endforeach()

set_target_properties(${_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_private}")
set_target_properties(${_private} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(TARGETS ${_private}
  RUNTIME DESTINATION ${NUX_PRIVATE_DIR} COMPONENT programs
  LIBRARY DESTINATION ${NUX_PRIVATE_DIR} COMPONENT programs)
# The host program runs from the private folder (beside the library it loads); the link on the
# search path reaches it there, and the program finds its folder through /proc/self/exe.
install(CODE "
  set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/svhost\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(REMOVE \"\${_link}\")
  file(CREATE_LINK \"${_bin_to_private}/svhost\" \"\${_link}\" SYMBOLIC)
  message(STATUS \"Installing: \${_link} -> ${_bin_to_private}/svhost\")
" COMPONENT programs)

# The sample content, for the desktop entry and for trying the viewer out.
install(DIRECTORY ${NUX_SAMPLE_ROOT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nux/sample-root
  COMPONENT programs
  PATTERN "*.lock" EXCLUDE)

# The viewer's launcher finds the installed files from its own place; the desktop entry names
# the launcher's installed path.
file(RELATIVE_PATH NUX_VIEW_TO_SVHOST /${CMAKE_INSTALL_LIBEXECDIR}/nux /${CMAKE_INSTALL_BINDIR}/svhost)
file(RELATIVE_PATH NUX_VIEW_TO_SAMPLE_ROOT /${CMAKE_INSTALL_LIBEXECDIR}/nux /${CMAKE_INSTALL_DATADIR}/nux/sample-root)
configure_file(${CMAKE_SOURCE_DIR}/tools/svhost/view.in ${CMAKE_BINARY_DIR}/install/view @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/view DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/nux
  COMPONENT programs)
# The desktop entry is written at install time, for the prefix installed into.
install(CODE "
  set(NUX_INSTALL_VIEW \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/nux/view\")
  configure_file(\"${CMAKE_SOURCE_DIR}/tools/svhost/nux-viewer.desktop.in\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/nux-viewer.desktop\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/nux-viewer.desktop\")
" COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)

# The Debian package: `cpack -G DEB` in a build folder (`make package` for the release build).
# Its dependencies come from the shared libraries the binaries link (dpkg-shlibdeps); libcurl is
# loaded at run time by the update program and the fonts are files, so these two are named.
set(CPACK_PACKAGE_NAME nux)
set(CPACK_PACKAGE_VENDOR "NUX")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Reference viewer, plug-in installer and update program of the Starvane 7 astronomy program")
set(CPACK_PACKAGE_DESCRIPTION
  "The reference-viewer library NUXSV with its host program svhost, the plug-in installer\
 StarvaneUpdater, the update program Sv7UpdateApp, and the content maintainers' commands nuxsql\
 and nuxzip, on the Windows platform layer nuxplatform.")
set(CPACK_PACKAGE_CONTACT "NUX maintainers <maintainers@nux.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps looks for the private libraries (libnuxplatform.so and its neighbours) among the
# package's own files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/platform
  ${CMAKE_BINARY_DIR}/installer ${CMAKE_BINARY_DIR}/tools/svhost)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, fonts-liberation2, libmdb3")
set(CPACK_GENERATOR DEB)
include(CPack)
