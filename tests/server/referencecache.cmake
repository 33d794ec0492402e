# The reference tables' answers kept in memory and their change stamp, on SQLite and PostgreSQL.
add_executable(referencecache_tests ${CMAKE_CURRENT_LIST_DIR}/referencecache_test.cpp)
target_link_libraries(referencecache_tests PRIVATE server_services pg_database GTest::gtest_main)
set_target_properties(referencecache_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(referencecache_tests DISCOVERY_TIMEOUT 60)
