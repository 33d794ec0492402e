add_executable(proxy_tests ${CMAKE_CURRENT_LIST_DIR}/proxy_test.cpp)
target_link_libraries(proxy_tests PRIVATE server_test_inprocess GTest::gtest_main)
set_target_properties(proxy_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(proxy_tests DISCOVERY_TIMEOUT 60)
