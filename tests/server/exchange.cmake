# The exchange with the ERP: the import road of every kind on SQLite and PostgreSQL, integration
# keys, and the exchange addresses on the real server binary.
if(TARGET server_admin)
  add_executable(exchange_tests ${CMAKE_CURRENT_LIST_DIR}/exchange_test.cpp)
  target_link_libraries(exchange_tests PRIVATE server_admin server_test_support pg_database GTest::gtest_main)
  target_compile_definitions(exchange_tests PRIVATE ZUBRA_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/docs/examples")
  set_target_properties(exchange_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
  gtest_discover_tests(exchange_tests DISCOVERY_TIMEOUT 60)
endif()
