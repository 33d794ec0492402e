# Wire figures: table decode against a bare simdjson parse, and calls per second under load.
add_executable(wire_bench ${CMAKE_CURRENT_LIST_DIR}/wire_bench.cpp)
target_link_libraries(wire_bench PRIVATE remote)
set_target_properties(wire_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
