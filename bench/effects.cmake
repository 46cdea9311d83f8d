# The depth-shadow layer at 640 x 480 (16-in-1 and pixel by pixel, against
# the frame it darkens) and the cost of a lightning step: a timed program
# that prints medians and ratios.
add_executable(bench_effects ${CMAKE_CURRENT_LIST_DIR}/effects_bench.cpp)
target_link_libraries(bench_effects PRIVATE torvane_platform)
