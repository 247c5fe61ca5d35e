# What `cmake --install` puts in place, and the Debian package made from it
# with `cpack -G DEB`.
include(GNUInstallDirs)

add_executable(make_icon tools/icon/make_icon.cpp)
target_compile_options(make_icon PRIVATE ${QF_WARNINGS})
target_link_libraries(make_icon PRIVATE PNG::PNG)
add_custom_command(OUTPUT ${QF_ASSETS}/quillfen.png COMMAND make_icon ${QF_ASSETS}/quillfen.png 128 DEPENDS make_icon)
add_custom_target(quillfen_icon ALL DEPENDS ${QF_ASSETS}/quillfen.png)

install(TARGETS quillfen quillfen-xm quillfen-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# libquillfen-xm: the header, both libraries, pkg-config and CMake package files.
install(FILES include/quillfen/xm.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillfen)
set(QF_XM_LIBRARIES quillfen_xm_static)
if(TARGET quillfen_xm_shared)  # not in a fuzz tree
  list(APPEND QF_XM_LIBRARIES quillfen_xm_shared)
endif()
install(TARGETS ${QF_XM_LIBRARIES} EXPORT quillfen-xm-targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(QF_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quillfen-xm)
install(EXPORT quillfen-xm-targets NAMESPACE quillfen:: DESTINATION ${QF_CMAKE_PACKAGE_DIR})
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/quillfen-xm-config.cmake.in ${CMAKE_BINARY_DIR}/quillfen-xm-config.cmake
                              INSTALL_DESTINATION ${QF_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/quillfen-xm-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/quillfen-xm-config.cmake ${CMAKE_BINARY_DIR}/quillfen-xm-config-version.cmake
        DESTINATION ${QF_CMAKE_PACKAGE_DIR})
# Relative to where the file lies, so an installed tree can move.
file(RELATIVE_PATH QF_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(cmake/quillfen-xm.pc.in ${CMAKE_BINARY_DIR}/quillfen-xm.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quillfen-xm.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES data/quillfen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QF_ASSETS}/quillfen.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES man/quillfen.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES man/quillfen-xm.1 man/quillfen-capture.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME quillfen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Quillfen developers <quillfen@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual presentation with its own XM player")
set(CPACK_PACKAGE_DESCRIPTION "Quillfen plays a demo: its own tracker song through its own XM module\n"
    "player and software mixer, under a background band, a reflective mesh,\n"
    "a burst of particles and a text scroller. Also quillfen-xm, the module\n"
    "player on its own, and quillfen-capture, an offline recorder.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The runtime libraries come from what the programs link (dpkg-shlibdeps),
# plus what SDL opens at run time: libGL for its window's context, and Mesa
# to draw when there is no other driver. The X core fonts let SDL draw its
# message boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
