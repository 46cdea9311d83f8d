add_executable(bench_materials ${CMAKE_CURRENT_LIST_DIR}/materials_bench.cpp)
target_include_directories(bench_materials PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
add_dependencies(bench_materials torvane_generated)
target_link_libraries(bench_materials PRIVATE torvane torvane_frame benchmark::benchmark)
