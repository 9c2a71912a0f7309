# The Windows programs as a user gets them: the icon, the manifest and the version information in
# each .exe, and everything they need beside them (windeployqt's work, with the project's own
# list: this Qt has no windeployqt): the Qt DLLs, the platform, style, image-format and icon
# plugins, the MinGW runtime, Qt's Chinese translation, qt.conf, and the licence texts and
# notices of every bundled component. The install rules lay that out; the deploy target installs
# it into build-windows/deploy, and CPack makes
#
#   build-windows/package/corvel-cfg-<version>-win64.zip
#   build-windows/package/corvel-cfg-<version>-win64-setup.exe   (NSIS: Start-menu entry,
#                                                                  uninstaller, per user or
#                                                                  for all users)

if(NOT TARGET corvel-cfg OR NOT TARGET corvel)
  return()  # a build of the core and its tests alone
endif()

set(_win ${CMAKE_SOURCE_DIR}/resources/windows)
set(_out ${CMAKE_BINARY_DIR}/windows)
file(MAKE_DIRECTORY ${_out})

# --- The icon, made at build time from the drawing --------------------------------------------
find_program(RSVG_CONVERT rsvg-convert)
find_program(CORVEL_IMAGEMAGICK NAMES convert-im6.q16 convert)
if(NOT RSVG_CONVERT OR NOT CORVEL_IMAGEMAGICK)
  message(FATAL_ERROR "The Windows icon needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick)")
endif()
set(_icon_svg ${CMAKE_SOURCE_DIR}/resources/pictures/corvel-cfg.svg)
set(_ico ${_out}/corvel-cfg.ico)
set(_icon_commands "")
set(_icon_pngs "")
foreach(size 16 20 24 32 40 48 64 256)
  set(_png ${_out}/icon-${size}.png)
  list(APPEND _icon_commands COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
       --output=${_png} ${_icon_svg})
  list(APPEND _icon_pngs ${_png})
endforeach()
add_custom_command(OUTPUT ${_ico}
  ${_icon_commands}
  COMMAND ${CORVEL_IMAGEMAGICK} ${_icon_pngs} ${_ico}
  DEPENDS ${_icon_svg}
  COMMENT "Windows icon corvel-cfg.ico"
  VERBATIM)
add_custom_target(corvel_windows_icon DEPENDS ${_ico})

# --- Version information, icon and manifest in each program -----------------------------------
string(REPLACE "." "," _commas "${PROJECT_VERSION}")
string(REPLACE "." ";" _parts "${PROJECT_VERSION}")
list(LENGTH _parts _count)
foreach(_missing RANGE ${_count} 3)
  if(_missing LESS 4)
    string(APPEND _commas ",0")
  endif()
endforeach()
string(REPLACE "," "." CORVEL_RC_VERSION_DOTS "${_commas}")
set(CORVEL_RC_VERSION_COMMAS ${_commas})
set(CORVEL_RC_ICON ${_ico})
set(_description_corvel-cfg "Corvel_cfg: configures a CAN-bus to serial-port converter module")
set(_description_corvel "Corvel_cfg command line: configures a CAN-bus to serial-port converter module")
foreach(program corvel-cfg corvel)
  set(CORVEL_RC_PROGRAM ${program})
  set(CORVEL_RC_DESCRIPTION ${_description_${program}})
  set(CORVEL_RC_MANIFEST ${_out}/${program}.manifest)
  configure_file(${_win}/program.manifest.in ${CORVEL_RC_MANIFEST} @ONLY)
  configure_file(${_win}/program.rc.in ${_out}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${_out}/${program}.rc)
  set_source_files_properties(${_out}/${program}.rc PROPERTIES OBJECT_DEPENDS "${_ico};${CORVEL_RC_MANIFEST}")
  add_dependencies(${program} corvel_windows_icon)
endforeach()
# The window is a windowed program (no console of its own opens with it); corvel is a console
# program.
set_target_properties(corvel-cfg PROPERTIES WIN32_EXECUTABLE ON)

# --- What goes beside the programs -------------------------------------------------------------
# The zip and the installer are made by the cross build on Debian, whose packages give the
# licence notices of what is bundled; a native build (docs/windows-ci.md) builds and tests.
if(NOT CMAKE_CROSSCOMPILING)
  message(STATUS "Native Windows build: programs and tests only (the packages come from scripts/windows)")
  return()
endif()
install(TARGETS corvel-cfg corvel RUNTIME DESTINATION .)
foreach(module Core Gui Widgets Svg SerialPort Network)
  install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
endforeach()
set(_qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(CORVEL_QT_PLUGINS platforms/qwindows styles/qwindowsvistastyle imageformats/qsvg iconengines/qsvgicon)
foreach(plugin ${CORVEL_QT_PLUGINS})
  get_filename_component(_folder ${plugin} DIRECTORY)
  if(NOT EXISTS ${_qt_plugins}/${plugin}.dll)
    message(FATAL_ERROR "Qt plugin ${_qt_plugins}/${plugin}.dll not found: this Qt lacks a plugin the window needs")
  endif()
  install(FILES ${_qt_plugins}/${plugin}.dll DESTINATION ${_folder})
endforeach()
install(FILES ${_win}/qt.conf DESTINATION .)

# The MinGW runtime the programs and Qt were built with.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(_gcc_runtime ${_libstdcxx} DIRECTORY)
set(CORVEL_MINGW_RUNTIME ${_gcc_runtime}/libstdc++-6.dll ${_gcc_runtime}/libgcc_s_seh-1.dll
    /usr/${CORVEL_MINGW_TRIPLE}/lib/libwinpthread-1.dll)
foreach(dll ${CORVEL_MINGW_RUNTIME})
  if(NOT EXISTS ${dll})
    message(FATAL_ERROR "MinGW runtime ${dll} not found (Debian: g++-mingw-w64-x86-64-posix)")
  endif()
endforeach()
install(FILES ${CORVEL_MINGW_RUNTIME} DESTINATION .)

# Qt's own texts in Chinese (file dialogs, edit menus), from Debian's qt6-translations-l10n: the
# same translations of the same Qt version.
set(CORVEL_QT_TRANSLATIONS_DIR /usr/share/qt6/translations CACHE PATH "Where qt_zh_CN.qm and qtbase_zh_CN.qm are")
foreach(qm qt_zh_CN qtbase_zh_CN)
  if(NOT EXISTS ${CORVEL_QT_TRANSLATIONS_DIR}/${qm}.qm)
    message(FATAL_ERROR "${CORVEL_QT_TRANSLATIONS_DIR}/${qm}.qm not found (Debian: qt6-translations-l10n)")
  endif()
  install(FILES ${CORVEL_QT_TRANSLATIONS_DIR}/${qm}.qm DESTINATION translations)
endforeach()

# Licence texts and notices of everything bundled, from the Debian packages the parts come from.
set(_copyrights
    qt6-base.copyright.txt=/usr/share/doc/libqt6core6/copyright
    qt6-svg.copyright.txt=/usr/share/doc/libqt6svg6/copyright
    qt6-serialport.copyright.txt=/usr/share/doc/libqt6serialport6/copyright
    qt6-translations-l10n.copyright.txt=/usr/share/doc/qt6-translations-l10n/copyright
    gcc-mingw-w64-runtime.copyright.txt=/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
    mingw-w64.copyright.txt=/usr/share/doc/mingw-w64-common/copyright
    LGPL-3.txt=/usr/share/common-licenses/LGPL-3
    GPL-3.txt=/usr/share/common-licenses/GPL-3)
foreach(entry ${_copyrights})
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 _name)
  list(GET entry 1 _from)
  if(NOT EXISTS ${_from})
    message(FATAL_ERROR "${_from} not found: the notice ${_name} cannot be shipped")
  endif()
  install(FILES ${_from} DESTINATION licenses RENAME ${_name})
endforeach()
install(FILES ${_win}/NOTICES.txt DESTINATION licenses)
install(FILES ${_win}/NOTICES.txt DESTINATION . RENAME THIRD-PARTY-NOTICES.txt)
install(FILES ${CMAKE_SOURCE_DIR}/docs/user-guide.md DESTINATION docs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION docs FILES_MATCHING PATTERN "*.png")

# The deployed folder: what the zip holds, ready to run (under Wine too).
set(CORVEL_DEPLOY_DIR ${CMAKE_BINARY_DIR}/deploy)
add_custom_target(corvel_deploy
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CORVEL_DEPLOY_DIR}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${CORVEL_DEPLOY_DIR}
  DEPENDS corvel-cfg corvel
  COMMENT "Deploying the Windows programs into ${CORVEL_DEPLOY_DIR}"
  VERBATIM)

# --- The zip and the installer -----------------------------------------------------------------
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME corvel-cfg)
set(CPACK_PACKAGE_VENDOR "Corvel_cfg developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_FILE_NAME corvel-cfg-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for CAN-bus to serial-port converter modules")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Corvel_cfg)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Corvel_cfg)
set(CPACK_PACKAGE_EXECUTABLES corvel-cfg Corvel_cfg)
set(CPACK_RESOURCE_FILE_LICENSE ${_win}/NOTICES.txt)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_ARCHIVE_FILE_NAME corvel-cfg-${PROJECT_VERSION}-win64)
set(CPACK_NSIS_PACKAGE_NAME "Corvel_cfg ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Corvel_cfg")
set(CPACK_NSIS_INSTALLED_ICON_NAME corvel-cfg.exe)
set(CPACK_NSIS_MUI_ICON ${_ico})
set(CPACK_NSIS_MUI_UNIICON ${_ico})
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_UNINSTALL_NAME uninstall)
# For all users (Program Files) when run as an administrator, else for the current user alone
# (CPack's installer then installs into the user's Documents\Corvel_cfg, and its Start-menu
# entry and uninstaller are the user's own). The installer asks for no elevation itself.
# A 64-bit installer, like the programs it installs (Debian's NSIS has the amd64 stubs).
set(CPACK_NSIS_DEFINES "RequestExecutionLevel user\n  Target amd64-unicode")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/windows_cpack_options.cmake)
set(CPACK_NSIS_MENU_LINKS "docs/user-guide.md" "Corvel_cfg user guide")
include(CPack)
