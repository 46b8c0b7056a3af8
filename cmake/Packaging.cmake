# The Debian package: `cpack -G DEB` in a build folder packs what `cmake --install` installs, under
# /usr, with the dependencies that dpkg-shlibdeps finds in the programs and the module.

# The licence of the programs travels with them, where Debian looks for it, and so does the
# changelog a native package carries (its date from SOURCE_DATE_EPOCH where that is set).
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessaly RENAME copyright)
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
  "tessaly (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Tessaly ${PROJECT_VERSION}.\n\n"
  " -- The Tessaly project <tessaly@project.invalid>  ${changelog_date}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tessaly)

set(CPACK_PACKAGE_NAME "tessaly")
set(CPACK_PACKAGE_VENDOR "The Tessaly project")
# The project has no mail address of its own; a package needs one (.invalid: none).
set(CPACK_PACKAGE_CONTACT "The Tessaly project <tessaly@project.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "librarian and desktop tools for collections of OS/2 icons")
# Lines of the long description stay below 80 columns, as package managers show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "glyphbox keeps OS/2 icon files in packed icon libraries (.qrx files) and\n"
  "gives them back; qrxdesk runs the QRX Icon Folder class library on a small\n"
  "desktop of its own, for a person or a script; os2icon turns OS/2 icons into\n"
  "PNG pictures and Windows icons and back, draws contact sheets of libraries\n"
  "and takes an icon through an image editor.\n"
  "\n"
  "The desktop shows OS/2 icons, pointers, libraries and programs as their\n"
  "pictures: file types, a thumbnailer, a gdk-pixbuf loader and Qt 5 and Qt 6\n"
  "image plug-ins.")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no program links but one needs all the same: os2icon writes the names on its sheets in
# DejaVu Sans, and opens an icon in GIMP when no other editor is named; qrxdesk --gui needs Qt's
# window system plugins (the X one) to open any window. os2icon reads ZIP archives made on OS/2
# through libzip and zlib, named here too so that the package holds them whichever of its parts
# the linker keeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libzip4, zlib1g")
if(TESSALY_GUI)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins")
endif()
# Names in Chinese, Japanese and Korean on os2icon's sheets come from another font fontconfig
# finds; this small one covers all three.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gimp")
# The file types, the thumbnailer, the gdk-pixbuf loader and the desktop entry need no scripts of
# their own: Debian's shared-mime-info, gdk-pixbuf and desktop-file-utils refresh their caches
# through the triggers they declare on the folders these files go into, and thumbnailers and
# Qt's plug-in folders have no cache. The plug-ins' libraries (gdk-pixbuf, Qt 5 and Qt 6 Gui)
# come into Depends through dpkg-shlibdeps like the programs' own.
# The shared platform library is the package's own, in its private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/platform")

include(CPack)
