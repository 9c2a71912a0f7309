# What a build for Windows (cross-built with MinGW-w64, see cmake/mingw-w64.cmake and
# scripts/windows) needs beyond the Linux build: the header-only and source-only libraries the
# build machine holds, made usable by the cross compiler, and the unit tests run under Wine.
# The programs' resources, deployment and packages are in cmake/windows_package.cmake.

# Built natively on Windows (MSYS2, see docs/windows-ci.md) both libraries are found as packages.
# Cross-built, nlohmann-json is header-only: its headers are taken from the build machine's
# package, through a folder that holds them alone (the whole /usr/include would put Linux headers
# before MinGW's).
find_package(nlohmann_json QUIET)
find_package(GTest QUIET)
if(nlohmann_json_FOUND AND TARGET GTest::gtest)
  return()
endif()
set(CORVEL_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the build machine keeps nlohmann/json.hpp")
if(NOT EXISTS ${CORVEL_HOST_INCLUDE_DIR}/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp not found in ${CORVEL_HOST_INCLUDE_DIR} (Debian: nlohmann-json3-dev)")
endif()
set(_json_config ${CMAKE_BINARY_DIR}/windows-host/nlohmann_json)
file(MAKE_DIRECTORY ${_json_config}/include)
file(CREATE_LINK ${CORVEL_HOST_INCLUDE_DIR}/nlohmann ${_json_config}/include/nlohmann SYMBOLIC)
file(WRITE ${_json_config}/nlohmann_jsonConfig.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
  "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_json_config}/include)\n"
  "endif()\n")
set(nlohmann_json_DIR ${_json_config} CACHE PATH "nlohmann-json for the Windows build" FORCE)

# GoogleTest built from Debian's sources (googletest) with the cross compiler, statically.
set(CORVEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
if(NOT EXISTS ${CORVEL_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${CORVEL_GTEST_SOURCE_DIR} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CORVEL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Test programs run under Wine, each in the build folder's own Wine prefix (made by the first
# run, about ten seconds), without Wine's debugging chatter. A Windows runner runs them natively.
if(CMAKE_CROSSCOMPILING)
  find_program(CORVEL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(CORVEL_WINE)
    set(CORVEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CORVEL_WINEPREFIX} WINEDEBUG=-all
        ${CORVEL_WINE})
  else()
    message(STATUS "Wine not found (Debian: wine64): the Windows test programs are built, not run")
  endif()
endif()
