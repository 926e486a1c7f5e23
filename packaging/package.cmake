# The Debian package (make deb): the programs, their manual pages, the bash completions and the
# documents in their Debian places, with the copyright file and the gzipped changelog that
# Debian asks for beside the documents. Built by CPack's DEB generator from the deb preset,
# which installs under /usr; dpkg-shlibdeps (dpkg-dev) finds the libraries it depends on.
set(KVT_DEB_MAINTAINER "kvt maintainers <maintainers@kvt.example.org>")
set(KVT_DEB_RELEASE 1)
set(KVT_DEB_VERSION "${PROJECT_VERSION}-${KVT_DEB_RELEASE}")

if(KVT_DEB)
  set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND gzip -9 -n -c ${changelog} > ${changelog}.gz
    DEPENDS ${changelog} VERBATIM)
  add_custom_target(deb_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KVT_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KVT_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KVT_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "configure how tape software reaches its tape drive
kvt_cfg is a full-screen terminal editor that chooses the interface all tape
applications use (controller cards, parallel port, ASPI, Windows NT) and sets
its parameters in the resource library KVT.RLB. kvt_updt detects the installed
interface and carries settings from an old library into a new one. kvt_rlb
inspects, compares, edits and creates resource libraries, and prints JSON for
scripts.")
include(CPack)
