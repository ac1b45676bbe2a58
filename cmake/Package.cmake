# The Debian package: `cpack --config build/CPackConfig.cmake` writes
# skarvel_<version>_<arch>.deb from what cmake/Install.cmake installs.

set(SKARVEL_MAINTAINER "The Skarvel developers <maintainers@users.noreply.c-seed-18177692.example>"
    CACHE STRING "Package maintainer, \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skarvel)
set(CPACK_PACKAGE_VENDOR "The Skarvel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SKARVEL_MAINTAINER})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for repairing e-mail text damaged by mail systems")
# CPack indents these lines and turns the empty one into " .".
set(CPACK_PACKAGE_DESCRIPTION
    "Skarvel repairs e-mail text that mail systems damaged on its way: hex
escapes (=E9), JIS text that lost its escape bytes, stripped or wrong high
bits in Shift_JIS, EUC-JP and other encodings, ROT13. Every document is
held as exact bytes: what is read is what is shown, repaired and written.

Beside the Qt editor stands skarvel-repair, a command-line tool that runs
the same repair engine on files and pipes of any size.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SKARVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SKARVEL_HOMEPAGE})
# Libraries come from dpkg-shlibdeps. Qt loads its platform plugins at run
# time, which no library dependency names; the editor needs the X11 one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(SKARVEL_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # Japanese, and the Chinese and Korean the recovery now gives back.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "qt6-wayland, fonts-ipafont-gothic | fonts-noto-cjk, fonts-wqy-zenhei | fonts-noto-cjk")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The version has no Debian revision, so this is a native package and its
# changelog is changelog.gz. Only the package carries it: the install rule
# belongs to a component that a plain `cmake --install` leaves out, and the
# package is made of both components.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/dist/changelog.in
               ${CMAKE_CURRENT_BINARY_DIR}/dist/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/dist/changelog.gz
                   COMMAND gzip -9n -c changelog > changelog.gz
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/dist/changelog
                   WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dist VERBATIM)
add_custom_target(skarvel_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/dist/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dist/changelog.gz
        DESTINATION ${SKARVEL_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/"
    "${CMAKE_CURRENT_BINARY_DIR};${PROJECT_NAME};debian;/")

# `cpack --config build/CPackSourceConfig.cmake`: the sources, without
# build trees or the repository's history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git(/|$)" "/build[^/]*/" "/\\.cache/")

include(CPack)

if(SKARVEL_TESTS)
  add_test(NAME package_test
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/package_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_VERSION})
endif()
