# The sales desk's calls through the real binary, on SQLite and (when ZUBRA_TEST_PG_ADMIN is set)
# on PostgreSQL: the customer search, the status counters, a representative kept to his accounts.
add_executable(salesdesk_tests ${CMAKE_CURRENT_LIST_DIR}/salesdesk_test.cpp)
target_link_libraries(salesdesk_tests PRIVATE server_test_support pg_database server_store GTest::gtest_main)
set_target_properties(salesdesk_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(salesdesk_tests DISCOVERY_TIMEOUT 60)
