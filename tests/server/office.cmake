# The back office's security through the real binary on loopback.
add_executable(office_tests ${CMAKE_CURRENT_LIST_DIR}/office_test.cpp)
target_link_libraries(office_tests PRIVATE server_test_support pg_database asio_beast GTest::gtest_main)
set_target_properties(office_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(office_tests DISCOVERY_TIMEOUT 60)
