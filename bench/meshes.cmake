# Model loading against assimp on the same files in the same run.
find_package(assimp QUIET)
if(assimp_FOUND)
  add_executable(bench_meshes ${CMAKE_CURRENT_LIST_DIR}/meshes_bench.cpp)
  target_include_directories(bench_meshes PRIVATE ${GEN_DIR} ${CMAKE_SOURCE_DIR})
  add_dependencies(bench_meshes torvane_generated)
  # The exports through the shared library, and the readers directly.
  target_link_libraries(bench_meshes PRIVATE torvane torvane_frame assimp::assimp)
  torvane_warnings(bench_meshes)
else()
  message(STATUS "assimp not found (Debian libassimp-dev): bench_meshes is not built")
endif()
