# Test support shared by the server tests (also the service tests): the real zubra-server binary
# on a free loopback port with a temporary SQLite file (ServerProcess, server_test_support), and
# the HTTP and dispatch layers in-process over a registry the test fills (InProcessServer,
# server_test_inprocess, which needs no database and no binary).
add_library(demo_login STATIC ${CMAKE_CURRENT_LIST_DIR}/demologin.cpp ${CMAKE_CURRENT_LIST_DIR}/demologin.h)
target_link_libraries(demo_login PUBLIC remote zubra_config)
set_target_properties(demo_login PROPERTIES AUTOMOC OFF AUTORCC OFF)

add_library(server_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/serverprocess.cpp ${CMAKE_CURRENT_LIST_DIR}/serverprocess.h
  ${CMAKE_CURRENT_LIST_DIR}/rawhttp.cpp ${CMAKE_CURRENT_LIST_DIR}/rawhttp.h)
target_link_libraries(server_test_support PUBLIC remote demo_login zubra_config PRIVATE asio_beast)
target_compile_definitions(server_test_support PRIVATE ZUBRA_SERVER_BINARY="$<TARGET_FILE:zubra-server>")
add_dependencies(server_test_support zubra-server)
set_target_properties(server_test_support PROPERTIES AUTOMOC OFF AUTORCC OFF)

add_library(server_test_inprocess STATIC
  ${CMAKE_CURRENT_LIST_DIR}/inprocessserver.cpp ${CMAKE_CURRENT_LIST_DIR}/inprocessserver.h)
target_link_libraries(server_test_inprocess PUBLIC remote server_http server_rpc demo_login zubra_config)
set_target_properties(server_test_inprocess PROPERTIES AUTOMOC OFF AUTORCC OFF)

# The protocol through the real binary and the real proxy.
add_executable(process_tests ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp)
target_link_libraries(process_tests PRIVATE server_test_support GTest::gtest_main)
set_target_properties(process_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(process_tests DISCOVERY_TIMEOUT 60)
