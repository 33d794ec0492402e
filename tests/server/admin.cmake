# zubra-server admin ... in-process over temporary SQLite databases.
if(TARGET server_admin)
  add_executable(admin_tests ${CMAKE_CURRENT_LIST_DIR}/admin_test.cpp)
  target_link_libraries(admin_tests PRIVATE server_admin GTest::gtest_main)
  set_target_properties(admin_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
  gtest_discover_tests(admin_tests DISCOVERY_TIMEOUT 60)
endif()
