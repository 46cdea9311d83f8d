# Viewer frames and picks; and the same scene against Irrlicht (Debian
# libirrlicht-dev, scripts/packages/render.txt) when it is installed.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
target_include_directories(bench_render PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
add_dependencies(bench_render torvane_generated)
target_link_libraries(bench_render PRIVATE torvane benchmark::benchmark X11::X11)

find_path(IRRLICHT_INCLUDE_DIR irrlicht/irrlicht.h)
find_library(IRRLICHT_LIBRARY Irrlicht)
if(IRRLICHT_INCLUDE_DIR AND IRRLICHT_LIBRARY)
  add_executable(bench_render_peer ${CMAKE_CURRENT_LIST_DIR}/render_peer.cpp)
  target_include_directories(bench_render_peer PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR} ${IRRLICHT_INCLUDE_DIR})
  add_dependencies(bench_render_peer torvane_generated)
  # Its headers spell constructors in a way C++20 no longer accepts.
  set_target_properties(bench_render_peer PROPERTIES CXX_STANDARD 17)
  target_link_libraries(bench_render_peer PRIVATE torvane ${IRRLICHT_LIBRARY} OpenGL::GL X11::X11)
endif()
