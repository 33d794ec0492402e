# HTTPS on the API port through the real binary and the real proxy (certificates made with openssl).
add_executable(tls_tests ${CMAKE_CURRENT_LIST_DIR}/tls_test.cpp)
target_link_libraries(tls_tests PRIVATE server_test_support GTest::gtest_main)
set_target_properties(tls_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(tls_tests DISCOVERY_TIMEOUT 60)
