# The core's sources: the .cpp files directly inside the subsystem folders.
# Qt shell code lives in a qt/ folder below each subsystem and is never part of the core.
include(${CMAKE_CURRENT_LIST_DIR}/platform_sources.cmake)
set(CORVEL_CORE_SOURCES)
foreach(sub lang kit app ports protocol timing upgrade profile window)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${sub}/*.cpp)
  list(APPEND CORVEL_CORE_SOURCES ${_src})
endforeach()
corvel_keep_platform_sources(CORVEL_CORE_SOURCES)
