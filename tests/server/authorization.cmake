# Sessions and authorization through the real binary, on SQLite and (when ZUBRA_TEST_PG_ADMIN is
# set) on PostgreSQL: the table of methods that take an account or a document, forged records,
# missing and ended sessions, the login's answers.
add_executable(authorization_tests ${CMAKE_CURRENT_LIST_DIR}/authorization_test.cpp)
target_link_libraries(authorization_tests PRIVATE server_test_support pg_database server_store SQLite::SQLite3
                                          GTest::gtest_main)
set_target_properties(authorization_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(authorization_tests DISCOVERY_TIMEOUT 60)
