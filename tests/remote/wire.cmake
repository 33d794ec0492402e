add_executable(wire_tests ${CMAKE_CURRENT_LIST_DIR}/wire_test.cpp)
target_link_libraries(wire_tests PRIVATE remote GTest::gtest_main)
gtest_discover_tests(wire_tests DISCOVERY_TIMEOUT 60)
set_target_properties(wire_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
