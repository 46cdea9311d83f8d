# Model loading against assimp on the same files in the same run.
find_package(assimp QUIET)
if(assimp_FOUND)
  add_executable(bench_meshes ${CMAKE_CURRENT_LIST_DIR}/meshes_bench.cpp)
  target_link_libraries(bench_meshes PRIVATE torvane_frame assimp::assimp)
  torvane_warnings(bench_meshes)
else()
  message(STATUS "assimp not found (Debian libassimp-dev): bench_meshes is not built")
endif()
