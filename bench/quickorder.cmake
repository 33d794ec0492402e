# The quick order of a 500-line paste against a large catalogue: shown and added, beside the bare
# calls (support library from bench/catalogue.cmake).
if(TARGET ordering_bench_support)
  add_executable(quickorder_bench ${CMAKE_CURRENT_LIST_DIR}/quickorder_bench.cpp)
  target_link_libraries(quickorder_bench PRIVATE ordering_bench_support)
endif()
