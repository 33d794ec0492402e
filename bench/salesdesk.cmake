# The customer selection of a representative with many customers: a search, all customers and a
# long status list, typed to painted, beside the bare calls (support library from
# bench/catalogue.cmake).
if(TARGET ordering_bench_support)
  add_executable(salesdesk_bench ${CMAKE_CURRENT_LIST_DIR}/salesdesk_bench.cpp)
  target_link_libraries(salesdesk_bench PRIVATE ordering_bench_support salesdesk)
endif()
