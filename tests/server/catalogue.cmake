# Every catalogue method through the real proxy against the real binary, on SQLite and (when
# ZUBRA_TEST_PG_ADMIN is set) on PostgreSQL; concurrent basket changes and orders.
add_library(pg_database STATIC ${CMAKE_CURRENT_LIST_DIR}/pgdatabase.cpp ${CMAKE_CURRENT_LIST_DIR}/pgdatabase.h)
target_link_libraries(pg_database PUBLIC zubra_config)
set_target_properties(pg_database PROPERTIES AUTOMOC OFF AUTORCC OFF)

add_executable(catalogue_tests ${CMAKE_CURRENT_LIST_DIR}/catalogue_test.cpp)
target_link_libraries(catalogue_tests PRIVATE server_test_support pg_database GTest::gtest_main)
set_target_properties(catalogue_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(catalogue_tests DISCOVERY_TIMEOUT 60)
