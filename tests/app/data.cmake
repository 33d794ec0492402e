# Tests of the client datasets, the data grid and the spreadsheet export.
add_executable(app_data_tests
  ${CMAKE_CURRENT_LIST_DIR}/data_testutil.cpp ${CMAKE_CURRENT_LIST_DIR}/data_testutil.h
  ${CMAKE_CURRENT_LIST_DIR}/clientdataset_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gridlogic_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datagrid_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xlsexport_test.cpp)
target_link_libraries(app_data_tests PRIVATE app_data Qt6::Test GTest::gtest_main)
set_target_properties(app_data_tests PROPERTIES AUTOMOC ON)
gtest_discover_tests(app_data_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
