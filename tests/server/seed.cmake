# The seeds; pictures are read back with Qt's image readers, as the client reads them.
if(TARGET Qt6::Gui)
  add_executable(seed_tests ${CMAKE_CURRENT_LIST_DIR}/seed_test.cpp)
  target_link_libraries(seed_tests PRIVATE server_seed server_services Qt6::Gui GTest::gtest_main)
  set_target_properties(seed_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
  gtest_discover_tests(seed_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()
