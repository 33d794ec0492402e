# The kill test: scripts/kill-test.sh runs concurrent orders through the real proxy
# (order_kill_driver) against the real binary, kills it with SIGKILL in the middle, restarts it
# on the same database and checks every order, on SQLite and (with ZUBRA_TEST_PG_ADMIN) PostgreSQL.
add_executable(order_kill_driver ${CMAKE_CURRENT_LIST_DIR}/orderkilldriver.cpp)
target_link_libraries(order_kill_driver PRIVATE demo_login remote server_store zubra_config)
set_target_properties(order_kill_driver PROPERTIES AUTOMOC OFF AUTORCC OFF)
add_dependencies(order_kill_driver zubra-server)
add_test(NAME kill_test
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/kill-test.sh --server $<TARGET_FILE:zubra-server>
                 --driver $<TARGET_FILE:order_kill_driver>)
set_tests_properties(kill_test PROPERTIES TIMEOUT 300)
