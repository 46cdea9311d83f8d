# Text and sprite frames: 1,000 HUD texts rewritten every frame, 10,000
# sprites of one material against Irrlicht's billboards (Debian
# libirrlicht-dev) side by side, and building an extruded text.
find_path(IRRLICHT_INCLUDE_DIR irrlicht/irrlicht.h)
find_library(IRRLICHT_LIBRARY Irrlicht)
add_executable(bench_text ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp)
target_include_directories(bench_text PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
add_dependencies(bench_text torvane_generated)
target_link_libraries(bench_text PRIVATE torvane OpenGL::GL X11::X11)
if(IRRLICHT_INCLUDE_DIR AND IRRLICHT_LIBRARY)
  target_include_directories(bench_text PRIVATE ${IRRLICHT_INCLUDE_DIR})
  target_compile_definitions(bench_text PRIVATE TORVANE_BENCH_IRRLICHT)
  # Its headers spell constructors in a way C++20 no longer accepts.
  set_target_properties(bench_text PROPERTIES CXX_STANDARD 17)
  target_link_libraries(bench_text PRIVATE ${IRRLICHT_LIBRARY})
endif()
