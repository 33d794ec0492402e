# The statement page of an account with 20,000 movements (support library from
# bench/catalogue.cmake).
if(TARGET ordering_bench_support AND TARGET account)
  add_executable(statement_bench ${CMAKE_CURRENT_LIST_DIR}/statement_bench.cpp)
  target_link_libraries(statement_bench PRIVATE ordering_bench_support window account)
endif()
