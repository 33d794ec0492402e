# The server under attack through the real binary: raw sockets from several loopback addresses,
# on SQLite and (for the back-orders, when ZUBRA_TEST_PG_ADMIN is set) on PostgreSQL.
add_executable(attack_tests ${CMAKE_CURRENT_LIST_DIR}/attack_test.cpp)
target_link_libraries(attack_tests PRIVATE server_test_support pg_database server_store GTest::gtest_main)
set_target_properties(attack_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(attack_tests DISCOVERY_TIMEOUT 60)
