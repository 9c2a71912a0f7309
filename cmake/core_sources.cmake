# The core's sources: the .cpp files directly inside the subsystem folders.
# Qt shell code lives in a qt/ folder below each subsystem and is never part of the core.
set(CORVEL_CORE_SOURCES)
foreach(sub lang kit app protocol timing upgrade window)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${sub}/*.cpp)
  list(APPEND CORVEL_CORE_SOURCES ${_src})
endforeach()
