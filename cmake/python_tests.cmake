# Tests that run the engine inside Python. In sanitizer builds Python itself
# is not instrumented, so the sanitizer runtime has to come first, with the
# C++ runtime beside it so that the runtime can intercept C++ throws.
function(torvane_python_test test)
  set(env "ASAN_OPTIONS=detect_leaks=0")
  if(TORVANE_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so OUTPUT_VARIABLE cxx
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND env "LD_PRELOAD=${asan}:${cxx}")
  endif()
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
endfunction()
