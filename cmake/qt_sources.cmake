# QtCore-only shell pieces (serial link, timers) shared by the command line and the windows.
file(GLOB CORVEL_QT_LINK_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/protocol/qt/*.cpp ${CMAKE_SOURCE_DIR}/upgrade/qt/*.cpp)
