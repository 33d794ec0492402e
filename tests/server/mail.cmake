# Mail out of the outbox: the real binary against a real SMTP server (python3-aiosmtpd).
add_executable(mail_tests ${CMAKE_CURRENT_LIST_DIR}/mail_test.cpp)
target_link_libraries(mail_tests PRIVATE server_test_support pg_database server_store nlohmann_json::nlohmann_json
                                         GTest::gtest_main)
target_compile_definitions(mail_tests PRIVATE ZUBRA_SOURCE_DIR_DEFAULT="${CMAKE_SOURCE_DIR}")
set_target_properties(mail_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(mail_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
