# The configuration file through the real binary.
add_executable(config_tests ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp)
target_link_libraries(config_tests PRIVATE server_test_support GTest::gtest_main)
set_target_properties(config_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(config_tests DISCOVERY_TIMEOUT 60)
