add_executable(rpc_tests ${CMAKE_CURRENT_LIST_DIR}/rpc_test.cpp)
target_link_libraries(rpc_tests PRIVATE server_rpc GTest::gtest_main)
set_target_properties(rpc_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(rpc_tests DISCOVERY_TIMEOUT 60)
