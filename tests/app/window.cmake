# Helpers of the window tests: a one-page HTTP server for the downloads.
add_library(window_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tinyhttpserver.cpp ${CMAKE_CURRENT_LIST_DIR}/tinyhttpserver.h
  ${CMAKE_CURRENT_LIST_DIR}/shellfake.h)
target_link_libraries(window_test_support PUBLIC app_frame Qt6::Network zubra_config)
set_target_properties(window_test_support PROPERTIES AUTOMOC ON)

add_executable(app_window_tests
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp)
target_link_libraries(app_window_tests PRIVATE app_window app_test_support window_test_support Qt6::Test
  GTest::gtest_main)
gtest_discover_tests(app_window_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The login against the real zubra-server with its demo data.
if(TARGET server_test_support)
  add_executable(app_login_tests ${CMAKE_CURRENT_LIST_DIR}/login_test.cpp)
  target_link_libraries(app_login_tests PRIVATE app_window app_test_support window_test_support
    server_test_support GTest::gtest_main)
  gtest_discover_tests(app_login_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
