# Manual pages, package documentation and the Debian package (`cpack -G DEB` in the build folder,
# or scripts/package.sh, which also builds with Debian's hardening flags and the /usr prefix).

set(PLENWICK_PACKAGE_MAINTAINER "Velmorin <plenwick@plenwick.invalid>" CACHE STRING
    "Maintainer named in the Debian package")

# Debian wants manual pages and changelogs compressed with gzip -9n (no name or date inside, so the
# package is reproducible). Done at build time so `cmake --install` only copies.
find_program(PLENWICK_GZIP gzip)
set(PLENWICK_GZIPPED_DIR ${CMAKE_BINARY_DIR}/packaging)
set(PLENWICK_GZIPPED)
if(PLENWICK_GZIP)
    foreach(source docs/plenwick.1 docs/plenwick-render.1 packaging/changelog)
        get_filename_component(name ${source} NAME)
        set(target ${PLENWICK_GZIPPED_DIR}/${name}.gz)
        add_custom_command(OUTPUT ${target}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PLENWICK_GZIPPED_DIR}
            COMMAND ${PLENWICK_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${target}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            VERBATIM)
        list(APPEND PLENWICK_GZIPPED ${target})
    endforeach()
    add_custom_target(compressed_docs ALL DEPENDS ${PLENWICK_GZIPPED})
    # Installing after building only the programs (as scripts/run.sh does) needs these too.
    foreach(program plenwick plenwick-render)
        if(TARGET ${program})
            add_dependencies(${program} compressed_docs)
        endif()
    endforeach()
    install(FILES ${PLENWICK_GZIPPED_DIR}/plenwick.1.gz ${PLENWICK_GZIPPED_DIR}/plenwick-render.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PLENWICK_GZIPPED_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plenwick)
else()
    install(FILES docs/plenwick.1 docs/plenwick-render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES packaging/changelog DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plenwick)
endif()
# CMAKE_INSTALL_DOCDIR would follow the project name's capital P; Debian names the folder after the package.
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/plenwick)

# The changelog's newest entry is the package version; a release that forgets it would ship a
# changelog that contradicts the package.
file(STRINGS packaging/changelog PLENWICK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PLENWICK_CHANGELOG_TOP MATCHES "^plenwick \\(${PROJECT_VERSION}\\) ")
    message(WARNING "packaging/changelog does not start with an entry for version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plenwick)
set(CPACK_PACKAGE_VENDOR Velmorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration wizard for Velmorin devices")
# Lines are kept as written here; Debian wants them shorter than 80 characters.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Plenwick turns a device-configuration template into a finished configuration\n"
    "for a Velmorin voice gateway, session border controller or router. The wizard\n"
    "asks the template's questions page by page, shows the generated INI or CLI\n"
    "text for review, saves it with a file that records every answer, and can load\n"
    "it into the device over HTTP.\n"
    "\n"
    "plenwick-render does the same without a window, for scripts that regenerate\n"
    "configurations for many devices. Example templates are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLENWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link, as dpkg-shlibdeps (dpkg-dev) finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The password store is reached over D-Bus; without a Secret Service passwords are only not remembered.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
