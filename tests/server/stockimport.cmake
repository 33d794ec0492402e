# zubra-server admin import-stock: the CSV reader and the bulk road on SQLite and PostgreSQL.
if(TARGET server_admin)
  add_executable(stockimport_tests ${CMAKE_CURRENT_LIST_DIR}/stockimport_test.cpp)
  target_link_libraries(stockimport_tests PRIVATE server_admin pg_database GTest::gtest_main)
  set_target_properties(stockimport_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
  gtest_discover_tests(stockimport_tests DISCOVERY_TIMEOUT 60)
endif()
