# Picture decoding against stb_image on identical bytes: a timed program that
# prints medians and ratios.
add_executable(bench_images ${CMAKE_CURRENT_LIST_DIR}/images_bench.cpp)
target_link_libraries(bench_images PRIVATE torvane_platform)
