add_executable(bench_objects ${CMAKE_CURRENT_LIST_DIR}/objects_bench.cpp)
target_include_directories(bench_objects PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
add_dependencies(bench_objects torvane_generated)
# The exports through the shared library, and the geometry builders directly.
target_link_libraries(bench_objects PRIVATE torvane torvane_frame benchmark::benchmark)
