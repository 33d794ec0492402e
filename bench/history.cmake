# The account history as the user sees it: the previous orders page of a long history and the
# detail of a long order (support library from bench/catalogue.cmake).
if(TARGET ordering_bench_support)
  add_executable(history_bench ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp)
  target_link_libraries(history_bench PRIVATE ordering_bench_support window account)
endif()
