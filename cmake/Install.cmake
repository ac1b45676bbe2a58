# What `cmake --install` puts in place: the two programs, the desktop entry,
# the icon, the AppStream metainfo, the manual pages, the bash completion and
# the copyright file. Sources live in dist/; files that carry the version are
# configured from project(VERSION), so a release changes one line.

# The project's public identity; an application id is permanent once released.
set(SKARVEL_APP_ID "io.github.skarvel.skarvel" CACHE STRING "Reverse-DNS application id")
set(SKARVEL_HOMEPAGE "https://github.com/skarvel/skarvel" CACHE STRING "Project home page")
set(SKARVEL_SCREENSHOT_URL "https://raw.githubusercontent.com/skarvel/skarvel/main/docs/screenshots"
    CACHE STRING "Where the published screenshots are fetched from")
set(SKARVEL_LICENSE_SPDX "LicenseRef-proprietary" CACHE STRING "License of the program (SPDX)")

include(GNUInstallDirs)
# Under the package's name, not the project's capitalised one that
# CMAKE_INSTALL_DOCDIR would take.
set(SKARVEL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/skarvel)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Dates in the manual pages, metainfo and changelog are those of the sources
# built, not of the build: SOURCE_DATE_EPOCH if set, else the last commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                  OUTPUT_VARIABLE skarvel_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE skarvel_git_rc ERROR_QUIET)
  if(skarvel_git_rc EQUAL 0 AND skarvel_epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${skarvel_epoch})
  endif()
endif()
string(TIMESTAMP SKARVEL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP SKARVEL_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(skarvel_dist ${CMAKE_CURRENT_SOURCE_DIR}/dist)
set(skarvel_gen ${CMAKE_CURRENT_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${skarvel_gen})

install(TARGETS skarvel-repair RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: configured, then compressed the way Debian ships them.
set(skarvel_man_pages skarvel-repair)
if(SKARVEL_GUI)
  list(APPEND skarvel_man_pages skarvel)
endif()
set(skarvel_man_gz)
foreach(page ${skarvel_man_pages})
  configure_file(${skarvel_dist}/${page}.1.in ${skarvel_gen}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${skarvel_gen}/${page}.1.gz
                     COMMAND gzip -9n -c ${page}.1 > ${page}.1.gz
                     DEPENDS ${skarvel_gen}/${page}.1
                     WORKING_DIRECTORY ${skarvel_gen} VERBATIM)
  list(APPEND skarvel_man_gz ${skarvel_gen}/${page}.1.gz)
endforeach()
install(FILES ${skarvel_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${skarvel_dist}/skarvel-repair.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME skarvel-repair)
install(FILES ${skarvel_dist}/copyright DESTINATION ${SKARVEL_INSTALL_DOCDIR})

if(SKARVEL_GUI)
  install(TARGETS skarvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # On Wayland the compositor finds the desktop entry, and with it the icon,
  # by this name.
  target_compile_definitions(skarvel PRIVATE SKARVEL_APP_ID="${SKARVEL_APP_ID}")

  install(FILES ${skarvel_dist}/skarvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          RENAME ${SKARVEL_APP_ID}.desktop)
  configure_file(${skarvel_dist}/skarvel.metainfo.xml.in
                 ${skarvel_gen}/${SKARVEL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${skarvel_gen}/${SKARVEL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The application icon is the one the windows show; the bitmap sizes are
  # rendered from it at build time, so the picture has one source.
  set(skarvel_icon ${CMAKE_CURRENT_SOURCE_DIR}/src/res/icons/skarvel.svg)
  install(FILES ${skarvel_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  find_program(SKARVEL_RSVG_CONVERT rsvg-convert REQUIRED)
  set(skarvel_icon_pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${skarvel_gen}/icons/${size}x${size}/skarvel.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${skarvel_gen}/icons/${size}x${size}
                       COMMAND ${SKARVEL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${skarvel_icon}
                       DEPENDS ${skarvel_icon} VERBATIM)
    list(APPEND skarvel_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

add_custom_target(skarvel_dist ALL DEPENDS ${skarvel_man_gz} ${skarvel_icon_pngs})

if(SKARVEL_TESTS)
  # Validators, manual pages, completion and a scratch install, on what the
  # build produced.
  add_test(NAME install_test
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_VERSION} ${SKARVEL_APP_ID}
                   $<IF:$<BOOL:${SKARVEL_GUI}>,gui,cli>)
  add_test(NAME completion_test
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/completion_test.sh
                   ${skarvel_dist}/skarvel-repair.bash-completion)
endif()
