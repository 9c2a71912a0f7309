# Platform code is chosen at build time by the file's name: `*_windows.cpp` is built for
# Windows only, `*_linux.cpp` and `*_posix.cpp` everywhere else. Each such file implements, for
# its platform, a small interface declared in the header beside it; the rules stay in the
# shared files.
function(corvel_keep_platform_sources var)
  set(_kept "")
  foreach(src ${${var}})
    if(WIN32 AND src MATCHES "_(linux|posix)(_test)?\\.cpp$")
      continue()
    elseif(NOT WIN32 AND src MATCHES "_windows(_test)?\\.cpp$")
      continue()
    endif()
    list(APPEND _kept ${src})
  endforeach()
  set(${var} ${_kept} PARENT_SCOPE)
endfunction()
