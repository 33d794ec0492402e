# The web host's pages as plain request -> response functions, and the web port of the real
# binary over HTTP and HTTPS.
add_executable(web_tests ${CMAKE_CURRENT_LIST_DIR}/web_test.cpp)
target_link_libraries(web_tests PRIVATE server_web server_reports business_fixture server_test_support
                                        GTest::gtest_main)
set_target_properties(web_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(web_tests DISCOVERY_TIMEOUT 60)
