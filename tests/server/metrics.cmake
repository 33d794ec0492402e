# GET /metrics of the real binary, parsed by python3-prometheus-client.
add_executable(metrics_tests ${CMAKE_CURRENT_LIST_DIR}/metrics_test.cpp)
target_link_libraries(metrics_tests PRIVATE server_test_support server_ops nlohmann_json::nlohmann_json
                                            GTest::gtest_main)
target_compile_definitions(metrics_tests PRIVATE ZUBRA_SOURCE_DIR_DEFAULT="${CMAKE_SOURCE_DIR}")
set_target_properties(metrics_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(metrics_tests DISCOVERY_TIMEOUT 60)
