# Installation and the Debian package.
#
#   cmake --install build --prefix DIR     the programs, menu entry, icons,
#                                          AppStream metadata, manual pages and
#                                          share/doc/veladisplay (copyright,
#                                          changelog.gz, README.md, docs/)
#   bash scripts/package.sh                veladisplay_<version>_amd64.deb
#
# Everything installed has a path relative to the prefix, so the same files
# land under any prefix; the package puts them under /usr.

include(GNUInstallDirs)

set(VELA_APP_ID example.corvanta.VELADisplay)

install(TARGETS veladisplay vela-sim vela-locate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Menu entry and AppStream metadata (the release entry carries the version).
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${VELA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/${VELA_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/${VELA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${VELA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon in the hicolor theme at the sizes menus use, and as vector graphics.
set(VELA_ICON_SIZES 16 32 48 64 128 256)
foreach(size IN LISTS VELA_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/veladisplay-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME veladisplay.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/veladisplay.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages, made from each program's --help and --version by help2man,
# with the hand-written sections of packaging/man/<program>.h2m (events,
# payload, exit status, files, examples). help2man reads the programs in a
# UTF-8 locale, so that their texts ("Replay…") reach the page as written.
option(VELA_REQUIRE_MANPAGES "Fail when help2man is missing (the package needs the manual pages)" OFF)
find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
if(HELP2MAN_EXECUTABLE AND GZIP_EXECUTABLE)
  set(VELA_MAN_NAME_veladisplay "display and control station of a UWB real-time location system")
  set(VELA_MAN_NAME_vela-sim "simulated UWB location device for the VELA Display station")
  set(VELA_MAN_NAME_vela-locate "the VELA Display location engine without a screen, printing JSON Lines")
  set(manpages)
  foreach(program veladisplay vela-sim vela-locate)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    set(include ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
              ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr --section=1 --locale=C.UTF-8
              "--name=${VELA_MAN_NAME_${program}}" --include=${include}
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP_EXECUTABLE} -9nf ${page}
      DEPENDS ${program} ${include}
      COMMENT "Manual page of ${program}"
      VERBATIM)
    list(APPEND manpages ${page}.gz)
  endforeach()
  add_custom_target(vela_manpages ALL DEPENDS ${manpages})
  install(FILES ${manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(VELA_REQUIRE_MANPAGES)
  message(FATAL_ERROR "help2man and gzip are needed for the manual pages (apt-get install help2man)")
else()
  message(STATUS "help2man not found: no manual pages are built or installed")
endif()

# The package's documentation folder: the machine-readable copyright file,
# the changelog in Debian's compressed form, the README and docs/ (with its
# pictures, which the texts link).
set(VELA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/veladisplay)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${VELA_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${VELA_DOC_DIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
set(VELA_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
if(GZIP_EXECUTABLE)
  add_custom_command(
    OUTPUT ${VELA_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
            ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMAND ${GZIP_EXECUTABLE} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressed changelog"
    VERBATIM)
  add_custom_target(vela_changelog ALL DEPENDS ${VELA_CHANGELOG})
  install(FILES ${VELA_CHANGELOG} DESTINATION ${VELA_DOC_DIR})
endif()
# The changelog's newest entry names this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog VELA_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VELA_CHANGELOG_TOP MATCHES "^veladisplay \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog starts with \"${VELA_CHANGELOG_TOP}\", "
                  "not an entry for version ${PROJECT_VERSION}")
endif()

# What the package needs built, without the tests and benchmarks.
add_custom_target(vela_package_files DEPENDS veladisplay vela-sim vela-locate)
foreach(target vela_manpages vela_changelog)
  if(TARGET ${target})
    add_dependencies(vela_package_files ${target})
  endif()
endforeach()

# The Debian package: veladisplay_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veladisplay)
set(CPACK_PACKAGE_VENDOR Corvanta)
set(CPACK_PACKAGE_CONTACT "Corvanta <support@corvanta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "display and control station of a UWB real-time location system")
set(CPACK_PACKAGE_DESCRIPTION
    "VELA Display shows the tags and anchors of an ultra-wideband (UWB) real-time\n"
    "location system over a floor plan, with tables, trails, a geo-fencing mode\n"
    "and a log file, and configures the attached device. It comes with vela-sim,\n"
    "a simulated device, and vela-locate, the location engine without a screen.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://corvanta.example/vela-display")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS mosquitto)
# Qt's own translations: the standard buttons in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qttranslations5-l10n)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
