# Third-party libraries, the same on both builds. On Windows they come from the
# cross-built cache that scripts/winlibs.sh fills (TORVANE_WINLIBS); on Linux
# from Debian's -dev packages that scripts/setup.sh installs.
add_library(torvane_deps INTERFACE)
# stb_image / stb_image_write: header-only (Debian libstb-dev); the Windows
# build uses the same headers.
target_include_directories(torvane_deps SYSTEM INTERFACE /usr/include/stb)
if(WIN32)
  if(NOT DEFINED TORVANE_WINLIBS)
    if(DEFINED ENV{TORVANE_WINLIBS})
      set(TORVANE_WINLIBS $ENV{TORVANE_WINLIBS})
    else()
      set(TORVANE_WINLIBS $ENV{HOME}/.cache/torvane/winlibs)
    endif()
  endif()
  set(WINLIBS_PREFIX ${TORVANE_WINLIBS}/i686)
  if(NOT EXISTS ${WINLIBS_PREFIX}/lib/libjpeg.a)
    message(FATAL_ERROR "The Windows libraries are missing from ${WINLIBS_PREFIX}: run scripts/winlibs.sh")
  endif()
  target_include_directories(torvane_deps INTERFACE ${WINLIBS_PREFIX}/include ${WINLIBS_PREFIX}/include/freetype2)
  target_link_libraries(torvane_deps INTERFACE
    ${WINLIBS_PREFIX}/lib/libjpeg.a ${WINLIBS_PREFIX}/lib/libfreetype.a
    opengl32 glu32 gdi32 user32 comdlg32)
else()
  find_package(Threads REQUIRED)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
  find_package(X11 REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(Freetype REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  target_link_libraries(torvane_deps INTERFACE
    OpenGL::OpenGL OpenGL::EGL OpenGL::GLU X11::X11 X11::Xext JPEG::JPEG Freetype::Freetype PkgConfig::FONTCONFIG
    Threads::Threads ${CMAKE_DL_LIBS})
endif()
