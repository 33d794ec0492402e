add_executable(http_tests ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp)
target_link_libraries(http_tests PRIVATE server_test_inprocess GTest::gtest_main)
set_target_properties(http_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(http_tests DISCOVERY_TIMEOUT 60)
