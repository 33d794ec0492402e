# The basket page load of a 200-line basket (support library from bench/catalogue.cmake).
if(TARGET ordering_bench_support)
  add_executable(orders_bench ${CMAKE_CURRENT_LIST_DIR}/orders_bench.cpp)
  target_link_libraries(orders_bench PRIVATE ordering_bench_support)
endif()
