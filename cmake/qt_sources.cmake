# QtCore-only shell pieces (serial link, timers) shared by the command line and the windows.
file(GLOB CORVEL_QT_LINK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/protocol/qt/*.cpp)
# The windows (Qt Widgets): every qt/ folder of the subsystems but the link's, without the
# program's main().
file(GLOB CORVEL_QT_WINDOW_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/kit/qt/*.cpp ${CMAKE_SOURCE_DIR}/window/qt/*.cpp ${CMAKE_SOURCE_DIR}/timing/qt/*.cpp
  ${CMAKE_SOURCE_DIR}/upgrade/qt/*.cpp)
list(REMOVE_ITEM CORVEL_QT_WINDOW_SOURCES ${CMAKE_SOURCE_DIR}/window/qt/main.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/platform_sources.cmake)
corvel_keep_platform_sources(CORVEL_QT_LINK_SOURCES)
corvel_keep_platform_sources(CORVEL_QT_WINDOW_SOURCES)
