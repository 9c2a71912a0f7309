# Installing the three programs as a Linux desktop tool, and the Debian package (CPack).
#
# Besides the programs this installs what a desktop and a package manager expect: the desktop
# entry, the icon in the hicolor theme (the SVG and PNG sizes made from it), the AppStream
# metainfo, manual pages made by help2man from each program's --help, the bash completion of
# corvel, the user guide and a note on serial-port rights. The pictures and pages are made at build time with Debian tools
# (librsvg2-bin, help2man; scripts/deps installs them). scripts/check-package builds the package,
# unpacks it and checks it as a user would.
#
#   cmake --build build --target package        ->  build/package/corvel-cfg_<version>_<arch>.deb

if(NOT TARGET corvel-cfg OR NOT TARGET corvel OR NOT TARGET corvel-vmodule OR CORVEL_SANITIZE)
  return()  # a build without the Qt programs, or a sanitizer build, installs nothing
endif()

include(GNUInstallDirs)
set(CORVEL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvel-cfg)  # Debian: named as the package

set(CORVEL_SCREENSHOTS_URL "https://corvel-cfg.invalid/docs/images" CACHE STRING
    "Web address where the pictures of docs/images are published (named in the AppStream metainfo)")
set(CORVEL_PACKAGE_MAINTAINER "Corvel_cfg developers <developers@corvel-cfg.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(_linux ${CMAKE_SOURCE_DIR}/resources/linux)
set(_icon_svg ${CMAKE_SOURCE_DIR}/resources/pictures/corvel-cfg.svg)
set(_out ${CMAKE_BINARY_DIR}/desktop)
set(CORVEL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(CORVEL_MAN_PAGES corvel-cfg corvel corvel-vmodule)

# A missing tool stops configuring the pictures and pages, and then the install (so the
# package) with the reason, not the build of the programs.
find_program(RSVG_CONVERT rsvg-convert)
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
set(_missing "")
foreach(tool RSVG_CONVERT HELP2MAN GZIP)
  if(NOT ${tool})
    string(TOLOWER ${tool} _name)
    string(REPLACE "_" "-" _name ${_name})
    list(APPEND _missing ${_name})
  endif()
endforeach()
if(_missing)
  message(WARNING "Missing ${_missing} (scripts/deps installs them): no icon sizes and manual pages, "
                  "and installing or packaging stops with an error.")
  install(CODE "message(FATAL_ERROR \"cannot install: ${_missing} missing when configured; run scripts/deps, then cmake again\")")
  return()
endif()

# The icon in the sizes of the hicolor theme.
set(_made "")
foreach(size ${CORVEL_ICON_SIZES})
  set(_png ${_out}/icons/${size}x${size}/corvel-cfg.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio --output=${_png} ${_icon_svg}
    DEPENDS ${_icon_svg}
    COMMENT "Icon ${size}x${size}"
    VERBATIM)
  list(APPEND _made ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages from --help. The programs are run by name through PATH so that the pages name
# them as a user calls them; the window needs no display for --help.
set(_see_also ${_linux}/see-also.h2m)
set(_name_corvel-cfg "configure a CAN-bus to serial-port converter module in a window")
set(_name_corvel "configure a CAN-bus to serial-port converter module from the command line")
set(_name_corvel-vmodule "a CAN-bus to serial-port converter module in software, on a pseudo-terminal")
foreach(program ${CORVEL_MAN_PAGES})
  set(_page ${_out}/man/${program}.1)
  add_custom_command(OUTPUT ${_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/man
    COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${program}>:$ENV{PATH}" QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            "--name=${_name_${program}}" --include=${_see_also} --output=${_page} ${program}
    COMMAND ${GZIP} -9 -n -f ${_page}
    DEPENDS ${program} ${_see_also}
    COMMENT "Manual page ${program}(1)"
    VERBATIM)
  list(APPEND _made ${_page}.gz)
  install(FILES ${_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The package's change log, as Debian keeps it for a package whose version has no Debian
# revision of its own: compressed beside the other documents (CHANGES.md tells the same).
set(_changelog ${_out}/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${_linux}/changelog ${_out}/changelog
  COMMAND ${GZIP} -9 -n -f ${_out}/changelog
  DEPENDS ${_linux}/changelog
  COMMENT "Debian change log"
  VERBATIM)
list(APPEND _made ${_changelog})
install(FILES ${_changelog} DESTINATION ${CORVEL_DOCDIR})

configure_file(${_linux}/org.velmora.corvel_cfg.metainfo.xml.in ${_out}/org.velmora.corvel_cfg.metainfo.xml @ONLY)
add_custom_target(corvel_desktop_files ALL DEPENDS ${_made})

install(TARGETS corvel-cfg corvel corvel-vmodule RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_linux}/corvel-cfg.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${_out}/org.velmora.corvel_cfg.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/docs/user-guide.md ${_linux}/README.Debian ${_linux}/copyright DESTINATION ${CORVEL_DOCDIR})
# The shell completion of corvel, where bash-completion loads it on demand (by the command's name).
install(FILES ${CMAKE_SOURCE_DIR}/tools/corvel/corvel-completion.bash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME corvel)
# The Wireshark dissector of the recordings (corvel --record); the user guide says how to put it
# among one's Wireshark plugins.
install(FILES ${CORVEL_DISSECTOR_FILE}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/corvel-cfg/wireshark)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CORVEL_DOCDIR} FILES_MATCHING PATTERN "*.png")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvel-cfg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for CAN-bus to serial-port converter modules")
# Lines as Debian shows them: under 80 characters, paragraphs parted by a line of its own.
set(CPACK_PACKAGE_DESCRIPTION [[
Corvel_cfg configures a CAN-bus to serial-port converter module over a serial
port: it opens the port at a fixed rate or probes 16 rates until the module
answers, reads the module's identity and whole configuration (serial side, CAN
rate or custom bit timing, CAN id, frame type, 14 acceptance filters,
conversion rules), writes it back, restarts or factory-resets the module,
replaces its firmware and sends test data in a console. Every text exists in
Chinese and English.

The package holds the window (corvel-cfg), the same tool on the command line
with the configuration as JSON (corvel), and a converter module in software
for trying them without hardware (corvel-vmodule).]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so shlibdeps cannot see them. On Debian 12 the xcb
# plugin that the window needs on an X11 or XWayland desktop comes with libqt6gui6 (found by
# shlibdeps), which only recommends qt6-qpa-plugins, the package of Qt's further platform plugins;
# naming it keeps the window startable where a Qt packaging moves plugins there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")  # the Chinese texts, Qt's own too
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wireshark | tshark")  # opens the recordings with the dissector
set(CPACK_STRIP_FILES ON)
include(CPack)
