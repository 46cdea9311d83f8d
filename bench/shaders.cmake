# Noise regeneration per animation step, and Phong against fixed-function
# lighting on the 10,000-cube scene of render_scene.h (run under a display).
add_executable(bench_shaders ${CMAKE_CURRENT_LIST_DIR}/shaders_bench.cpp)
target_include_directories(bench_shaders PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
add_dependencies(bench_shaders torvane_generated)
target_link_libraries(bench_shaders PRIVATE torvane torvane_frame X11::X11 Threads::Threads)
