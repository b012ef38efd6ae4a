# What `cmake --install` puts into a prefix, and the Debian package CPack makes of it.
#
#   bin/                     nuxsql, nuxzip, htmlroundtrip, StarvaneUpdater, Sv7UpdateApp, and
#                            svhost as a link to the program in the private folder
#   lib/<arch>/nux/          the private folder (NUX_PRIVATE_DIR): libnuxplatform.so with the
#                            platform's own programs beside it (regsvr32 and nuxjetimport, where
#                            CreateProcess looks for them), libQuillon.so, the sample content's
#                            image control libZrImageCtrl.so.2.0.7.6, and the host program svhost
#                            with libNUXSV.so beside it, where LoadLibraryW("NUXSV.dll") finds the
#                            library for a host
#   libexec/nux/view         starts `svhost view` on the sample content (or on $NUX_PLATFORM_ROOT)
#   share/nux/sample-root/   the sample content laid out as a platform root, copied per user; its
#                            image control is a link into the private folder (no binary under
#                            share/), which the per-user copy turns into the file
#   share/applications/      the desktop entry of the reference viewer, share/icons/ its icon
#   share/man/man1/          the manual pages
#   share/doc/nux/           README.md, the licence (copyright) and the package's changelog
#
# Every installed binary finds the private folder through a run path relative to its own place
# ($ORIGIN), so an installed tree works from any prefix and with the build tree gone.
include(GNUInstallDirs)

file(RELATIVE_PATH _bin_to_private /${CMAKE_INSTALL_BINDIR} /${NUX_PRIVATE_DIR})

set(_programs nuxsql nuxzip htmlroundtrip StarvaneUpdater Sv7UpdateApp)
set(_private svhost regsvr32 nuxjetimport nuxplatform NUXSV Quillon ZrImageCtrl)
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

# The sample content, for the desktop entry and for trying the viewer out. Its image control
# (a shared library, which has no place under share/) is a relative link to the one in the
# private folder, under the versioned name the registry gives.
install(DIRECTORY ${NUX_SAMPLE_ROOT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nux/sample-root
  COMPONENT programs
  PATTERN "*.lock" EXCLUDE
  PATTERN "libZrImageCtrl.so*" EXCLUDE)
set(_controls ${CMAKE_INSTALL_DATADIR}/nux/sample-root/drive_c/Programme/Starvane7/Controls)
file(RELATIVE_PATH _controls_to_private /${_controls} /${NUX_PRIVATE_DIR})
install(CODE "
  set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_controls}/libZrImageCtrl.so.2.0.7.6\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_controls}\")
  file(REMOVE \"\${_link}\")
  file(CREATE_LINK \"${_controls_to_private}/libZrImageCtrl.so.2.0.7.6\" \"\${_link}\" SYMBOLIC)
  message(STATUS \"Installing: \${_link} -> ${_controls_to_private}/libZrImageCtrl.so.2.0.7.6\")
" COMPONENT programs)

# The viewer's launcher finds the installed files from its own place; the desktop entry names
# the launcher's installed path.
file(RELATIVE_PATH NUX_VIEW_TO_SVHOST /${CMAKE_INSTALL_LIBEXECDIR}/nux /${CMAKE_INSTALL_BINDIR}/svhost)
file(RELATIVE_PATH NUX_VIEW_TO_SAMPLE_ROOT /${CMAKE_INSTALL_LIBEXECDIR}/nux /${CMAKE_INSTALL_DATADIR}/nux/sample-root)
configure_file(${CMAKE_SOURCE_DIR}/tools/svhost/view.in ${CMAKE_BINARY_DIR}/install/view @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/view DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/nux
  COMPONENT programs)
# The desktop entry is written at install time, for the prefix installed into (its Exec
# quoted by NuxDesktopEntry.cmake), with its icon beside the desktop's others.
install(CODE "
  set(NUX_INSTALL_VIEW \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/nux/view\")
  set(NUX_DESKTOP_IN \"${CMAKE_SOURCE_DIR}/tools/svhost/nux-viewer.desktop.in\")
  set(NUX_DESKTOP_OUT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/nux-viewer.desktop\")
" COMPONENT programs)
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/NuxDesktopEntry.cmake COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/tools/svhost/nux-viewer.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT programs)

# The manual pages and the package's changelog, compressed as Debian installs them (gzip -9n:
# no name or time inside, so a rebuild gives the same bytes).
set(_gz_dir ${CMAKE_BINARY_DIR}/install/gz)
set(_man_pages svhost nuxsql nuxzip htmlroundtrip StarvaneUpdater Sv7UpdateApp)
set(_gz_files)
foreach(_page ${_man_pages})
  add_custom_command(OUTPUT ${_gz_dir}/${_page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gz_dir}
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/docs/man/${_page}.1 > ${_gz_dir}/${_page}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${_page}.1
    VERBATIM)
  list(APPEND _gz_files ${_gz_dir}/${_page}.1.gz)
  install(FILES ${_gz_dir}/${_page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endforeach()
add_custom_command(OUTPUT ${_gz_dir}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_gz_dir}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${_gz_dir}/changelog.Debian.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
  VERBATIM)
list(APPEND _gz_files ${_gz_dir}/changelog.Debian.gz)
add_custom_target(install-docs ALL DEPENDS ${_gz_files})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${_gz_dir}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)

# The Debian package: `cpack -G DEB` in a build folder (`make package` for the release build).
# Its dependencies come from the shared libraries the binaries link (dpkg-shlibdeps); libcurl is
# loaded at run time by the update program and the fonts are files, so these two are named.
set(CPACK_PACKAGE_NAME nux)
set(CPACK_PACKAGE_VENDOR "NUX")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision (the package's own changelog, cmake/debian/changelog, names it too).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The summary stays under 80 characters and each line of the description too (Debian's limits).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reference viewer, plug-in installer and updater of Starvane 7")
set(CPACK_PACKAGE_DESCRIPTION
  "Companion software of the Starvane 7 desktop astronomy program: the
reference-viewer library NUXSV with its host program svhost and a desktop
entry, the plug-in installer StarvaneUpdater, the update program
Sv7UpdateApp, and the content maintainers' commands nuxsql and nuxzip, on
the Windows platform layer nuxplatform, with sample content.")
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
# Links and mail addresses open through xdg-open; printing goes through CUPS's lp.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, cups-client")
# Installed binaries carry no symbols (the build folder keeps them).
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
