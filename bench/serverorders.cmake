# SiparisKaydet of 20-line orders from 16 concurrent clients through the real binary (SQLite,
# and PostgreSQL when ZUBRA_TEST_PG_ADMIN is set).
if(TARGET server_test_support AND TARGET pg_database)
  add_executable(siparis_bench ${CMAKE_CURRENT_LIST_DIR}/siparis_bench.cpp)
  target_link_libraries(siparis_bench PRIVATE server_test_support pg_database)
  set_target_properties(siparis_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
endif()

# The feed out: orders read and acknowledged through the exchange addresses (SQLite, and
# PostgreSQL when ZUBRA_TEST_PG_ADMIN is set).
if(TARGET server_test_support AND TARGET pg_database)
  add_executable(feed_bench ${CMAKE_CURRENT_LIST_DIR}/feed_bench.cpp)
  target_link_libraries(feed_bench PRIVATE server_services server_test_support business_fixture pg_database
                                           nlohmann_json::nlohmann_json)
  set_target_properties(feed_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
endif()

# Dealers' calls (stock search, basket, order history) through the real binary while a large
# statement and a large catalogue are imported (SQLite, and PostgreSQL when ZUBRA_TEST_PG_ADMIN
# is set): p50 and p99 per call beside the same calls idle.
if(TARGET server_test_support AND TARGET pg_database)
  add_executable(dealerload_bench ${CMAKE_CURRENT_LIST_DIR}/dealerload_bench.cpp)
  target_link_libraries(dealerload_bench PRIVATE server_test_support pg_database)
  set_target_properties(dealerload_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
endif()
