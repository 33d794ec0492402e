# A small business in a temporary database, shared by the report and web-host tests; and the
# tools that check PDFs (qpdf, pdftotext).
add_library(business_fixture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/businessfixture.cpp ${CMAKE_CURRENT_LIST_DIR}/businessfixture.h)
target_link_libraries(business_fixture PUBLIC server_store zubra_config)
set_target_properties(business_fixture PROPERTIES AUTOMOC OFF AUTORCC OFF)

# PDF documents and report queries.
add_executable(reports_tests ${CMAKE_CURRENT_LIST_DIR}/reports_test.cpp)
target_link_libraries(reports_tests PRIVATE server_reports business_fixture GTest::gtest_main)
set_target_properties(reports_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
gtest_discover_tests(reports_tests DISCOVERY_TIMEOUT 60)

# Reports, receipts and web pictures over the seeded demo business.
if(TARGET server_seed AND TARGET server_services)
  add_executable(demobusiness_tests ${CMAKE_CURRENT_LIST_DIR}/demobusiness_test.cpp)
  target_link_libraries(demobusiness_tests PRIVATE server_reports server_web server_services server_seed
                                                   business_fixture GTest::gtest_main)
  set_target_properties(demobusiness_tests PROPERTIES AUTOMOC OFF AUTORCC OFF)
  gtest_discover_tests(demobusiness_tests DISCOVERY_TIMEOUT 60)
endif()
