# Wire figures: table decode against a bare simdjson parse, and calls per second under load.
add_executable(wire_bench ${CMAKE_CURRENT_LIST_DIR}/wire_bench.cpp)
target_link_libraries(wire_bench PRIVATE remote)
set_target_properties(wire_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)

# Calls per second from many keep-alive connections (starts zubra-server itself; nginx, when
# installed, gives the machine's HTTP ceiling for the ratio).
add_executable(load_bench ${CMAKE_CURRENT_LIST_DIR}/load_bench.cpp)
target_link_libraries(load_bench PRIVATE asio_beast server_services server_rpc zubra_config)
target_compile_definitions(load_bench PRIVATE ZUBRA_SERVER_BINARY="$<TARGET_FILE:zubra-server>")
add_dependencies(load_bench zubra-server)
set_target_properties(load_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)

# The body of the API's largest real call (a quick order of 5,000 lines), for its body limit.
add_executable(bodysize_bench ${CMAKE_CURRENT_LIST_DIR}/bodysize_bench.cpp)
target_link_libraries(bodysize_bench PRIVATE remote)
set_target_properties(bodysize_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
