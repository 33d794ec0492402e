# The ordering pages as the user sees them, against the real services in-process on loopback:
# catalogue_bench (Enter in the search box to the stock grid painted) and, with
# bench/orders.cmake, orders_bench (the basket page load).
if(TARGET ordering_test_support AND TARGET server_services AND TARGET server_seed)
  add_library(ordering_bench_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ordering_bench_support.cpp ${CMAKE_CURRENT_LIST_DIR}/ordering_bench_support.h)
  target_link_libraries(ordering_bench_support PUBLIC window_ordering orders catalogue ordering_test_support server_services
    server_seed server_test_inprocess Qt6::Widgets Qt6::Test)

  add_executable(catalogue_bench ${CMAKE_CURRENT_LIST_DIR}/catalogue_bench.cpp)
  target_link_libraries(catalogue_bench PRIVATE ordering_bench_support)
endif()
