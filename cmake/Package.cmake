# The Debian package "mcbrun": the runtime and its tools in bin/, the extension
# headers in include/mcb, the documentation and the showcase in
# share/doc/mcbrun, and /opt/ for applications started with --auto. Its
# dependencies come from the libraries the binaries link (dpkg-shlibdeps).
include(GNUInstallDirs)
install(TARGETS mcbrun mcbexec mcbasm mcbdump tracedump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md docs/applications.md docs/extensions.md DESTINATION share/doc/mcbrun)
install(FILES tools/README.md DESTINATION share/doc/mcbrun RENAME assembler.md)
install(FILES ${PROJECT_BINARY_DIR}/docs/natives.md DESTINATION share/doc/mcbrun OPTIONAL)
install(FILES examples/showcase/index.mcbs examples/showcase/settings.xml
              ${PROJECT_BINARY_DIR}/examples/showcase/index.mcb ${PROJECT_BINARY_DIR}/examples/showcase/font.png
        DESTINATION share/doc/mcbrun/examples/showcase)
install(DIRECTORY DESTINATION /opt)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mcbrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "mcbrun maintainers <mcbrun@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Runtime for bytecode applications in one full-screen Qt window")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
include(CPack)
