# Two zubra-server instances on one PostgreSQL behind HAProxy on loopback (skipped without
# haproxy or PostgreSQL).
add_library(haproxy_support STATIC ${CMAKE_CURRENT_LIST_DIR}/haproxy.cpp ${CMAKE_CURRENT_LIST_DIR}/haproxy.h)
target_link_libraries(haproxy_support PUBLIC zubra_config)
set_target_properties(haproxy_support PROPERTIES AUTOMOC OFF AUTORCC OFF)
add_executable(loadbalancer_tests ${CMAKE_CURRENT_LIST_DIR}/loadbalancer_test.cpp)
target_link_libraries(loadbalancer_tests PRIVATE server_test_support pg_database haproxy_support GTest::gtest_main)
set_target_properties(loadbalancer_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(loadbalancer_tests DISCOVERY_TIMEOUT 60)
