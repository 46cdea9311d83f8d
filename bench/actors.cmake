# Crowds of actors: torvane's actors against Irrlicht's animated mesh nodes
# on the same scene, each in a process of its own under one display.
find_path(ACTORS_IRRLICHT_INCLUDE_DIR irrlicht/irrlicht.h)
find_library(ACTORS_IRRLICHT_LIBRARY Irrlicht)
add_executable(bench_actors ${CMAKE_CURRENT_LIST_DIR}/actors_bench.cpp)
target_include_directories(bench_actors PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
add_dependencies(bench_actors torvane_generated)
target_link_libraries(bench_actors PRIVATE torvane OpenGL::GL X11::X11)
if(ACTORS_IRRLICHT_INCLUDE_DIR AND ACTORS_IRRLICHT_LIBRARY)
  target_include_directories(bench_actors PRIVATE ${ACTORS_IRRLICHT_INCLUDE_DIR})
  target_compile_definitions(bench_actors PRIVATE TV_BENCH_IRRLICHT=1)
  # Its headers spell constructors in a way C++20 no longer accepts.
  set_target_properties(bench_actors PROPERTIES CXX_STANDARD 17)
  target_link_libraries(bench_actors PRIVATE ${ACTORS_IRRLICHT_LIBRARY})
endif()

# The same crowds drawn off screen by the platform directly, once with the
# morph frames blended on the processor and once in the vertex program.
add_executable(bench_actors_paths ${CMAKE_CURRENT_LIST_DIR}/actors_paths_bench.cpp)
target_link_libraries(bench_actors_paths PRIVATE torvane_frame)

# One crowd drawn by the platform off screen and in a window, alternating,
# with the frame split as the viewer's statistics see it.
add_executable(bench_actors_screen ${CMAKE_CURRENT_LIST_DIR}/actors_screen_bench.cpp)
target_link_libraries(bench_actors_screen PRIVATE torvane_frame X11::X11)
