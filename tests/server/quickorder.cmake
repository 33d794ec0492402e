# The quick order and the reorder through the real proxy against the real binary, on SQLite and
# (when ZUBRA_TEST_PG_ADMIN is set) on PostgreSQL.
add_executable(quickorder_tests ${CMAKE_CURRENT_LIST_DIR}/quickorder_test.cpp)
target_link_libraries(quickorder_tests PRIVATE server_test_support pg_database server_services GTest::gtest_main)
set_target_properties(quickorder_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(quickorder_tests DISCOVERY_TIMEOUT 60)

# The representatives' audit record through the real binary, read back with the admin command.
if(TARGET server_admin)
  add_executable(audit_tests ${CMAKE_CURRENT_LIST_DIR}/audit_test.cpp)
  target_link_libraries(audit_tests PRIVATE server_test_support pg_database server_admin server_services
    GTest::gtest_main)
  set_target_properties(audit_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
  gtest_discover_tests(audit_tests DISCOVERY_TIMEOUT 60)
endif()
