# The services in-process over a copy of the demo database per test.
add_executable(services_tests ${CMAKE_CURRENT_LIST_DIR}/services_test.cpp)
target_link_libraries(services_tests PRIVATE server_services server_seed GTest::gtest_main)
set_target_properties(services_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(services_tests DISCOVERY_TIMEOUT 60)

# The same services through the real proxy against the real binary.
# (server_test_support comes from process.cmake, included after this file.)
add_executable(services_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/services_e2e_test.cpp)
target_link_libraries(services_e2e_tests PRIVATE server_test_support server_store GTest::gtest_main)
set_target_properties(services_e2e_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(services_e2e_tests DISCOVERY_TIMEOUT 60)
