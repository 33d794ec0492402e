add_executable(store_tests ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp)
target_link_libraries(store_tests PRIVATE server_store pg_database GTest::gtest_main)
set_target_properties(store_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(store_tests DISCOVERY_TIMEOUT 60)
