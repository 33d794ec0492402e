# Dataset and grid figures: load + first paint, filter, incremental search, painting, memory.
add_executable(data_bench ${CMAKE_CURRENT_LIST_DIR}/data_bench.cpp)
target_link_libraries(data_bench PRIVATE client_data)
set_target_properties(data_bench PROPERTIES AUTOMOC ON)
