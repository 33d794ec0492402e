# Backups through the real binary's admin commands while the real server takes orders.
add_executable(backup_tests ${CMAKE_CURRENT_LIST_DIR}/backup_test.cpp)
target_link_libraries(backup_tests PRIVATE server_test_support pg_database SQLite::SQLite3 GTest::gtest_main)
set_target_properties(backup_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(backup_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
