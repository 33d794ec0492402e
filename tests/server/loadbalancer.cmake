# Two zubra-server instances on one PostgreSQL behind HAProxy on loopback (skipped without
# haproxy or PostgreSQL).
add_executable(loadbalancer_tests ${CMAKE_CURRENT_LIST_DIR}/loadbalancer_test.cpp)
target_link_libraries(loadbalancer_tests PRIVATE server_test_support pg_database GTest::gtest_main)
set_target_properties(loadbalancer_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(loadbalancer_tests DISCOVERY_TIMEOUT 60)
