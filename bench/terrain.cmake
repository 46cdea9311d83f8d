# Terrain frames on generated height maps against Irrlicht's terrain scene
# node (Debian libirrlicht-dev) on the same maps and cameras.
find_path(TERRAIN_IRRLICHT_INCLUDE_DIR irrlicht/irrlicht.h)
find_library(TERRAIN_IRRLICHT_LIBRARY Irrlicht)
if(TERRAIN_IRRLICHT_INCLUDE_DIR AND TERRAIN_IRRLICHT_LIBRARY)
  add_executable(bench_terrain ${CMAKE_CURRENT_LIST_DIR}/terrain_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/terrain_error.cpp)
  target_include_directories(bench_terrain PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR} ${TERRAIN_IRRLICHT_INCLUDE_DIR})
  add_dependencies(bench_terrain torvane_generated)
  # The peer's headers spell constructors in a way C++20 no longer accepts:
  # the file that includes them is C++17, the engine's side C++20.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/terrain_bench.cpp PROPERTIES COMPILE_OPTIONS "-std=c++17")
  # The shared library is timed through its exports; the platform, linked
  # whole, replays the same frames to record the triangles for the error.
  target_link_libraries(bench_terrain PRIVATE torvane torvane_frame ${TERRAIN_IRRLICHT_LIBRARY} OpenGL::GL X11::X11)
else()
  message(STATUS "Irrlicht not found (Debian libirrlicht-dev): bench_terrain is not built")
endif()
