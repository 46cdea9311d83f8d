add_executable(bench_frame ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp)
target_include_directories(bench_frame PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
add_dependencies(bench_frame torvane_generated)
target_link_libraries(bench_frame PRIVATE torvane torvane_frame benchmark::benchmark)
