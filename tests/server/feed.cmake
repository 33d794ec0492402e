# The feed out to the ERP: through the real binary and its admin command, and on the store of
# both databases.
add_executable(feed_tests ${CMAKE_CURRENT_LIST_DIR}/feed_test.cpp)
target_link_libraries(feed_tests PRIVATE server_exchange server_test_support business_fixture
                                         nlohmann_json::nlohmann_json GTest::gtest_main)
set_target_properties(feed_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(feed_tests DISCOVERY_TIMEOUT 60)
