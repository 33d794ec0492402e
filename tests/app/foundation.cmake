# Stand-ins for the client's replaceable points, shared by every client test folder.
add_library(app_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/fakes.cpp ${CMAKE_CURRENT_LIST_DIR}/support/fakes.h)
target_link_libraries(app_test_support PUBLIC app_foundation)

add_executable(app_foundation_tests ${CMAKE_CURRENT_LIST_DIR}/foundation_test.cpp)
target_link_libraries(app_foundation_tests PRIVATE app_test_support app_foundation Qt6::Network GTest::gtest_main)
gtest_discover_tests(app_foundation_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
