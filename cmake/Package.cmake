# Installation (`cmake --install`) and the Debian package (`cpack`, run by `./run.sh package`): both
# programs, and for the desktop the viewer's .desktop entry, its icon and the MIME types of the
# recordings it opens, so that a file manager opens them in the viewer.

include(GNUInstallDirs)

install(TARGETS orvanto-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ORVANTO_GUI)
  install(TARGETS orvanto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/orvanto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/orvanto.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/orvanto-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME orvanto.xml)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanto)
set(CPACK_PACKAGE_VENDOR "Orvanto")
set(CPACK_PACKAGE_CONTACT "Orvanto maintainers <orvanto@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer for the recordings of multi-channel digital video recorders")
set(CPACK_PACKAGE_DESCRIPTION
    "Plays backup files (*.backupdb), block groups copied off a recorder disk (.dat with .idx) and the \
recorder's disks themselves, 1 to 16 channels with sound, forward and backward at five speeds; copies \
block groups, saves snapshots and AVI files. orvanto-cli does the same without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The shared libraries' packages come from dpkg-shlibdeps; the rest is what the programs use at run
# time without linking it: the metric-compatible Arial of the on-screen texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, tzdata")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, shared-mime-info")
include(CPack)
