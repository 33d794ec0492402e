# StokAraGetir figures: in-process service, through the client proxy (when the in-process test
# server is built), and the same SQL bare in the sqlite3 shell.
add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(search_bench PRIVATE server_services server_seed server_allocator)
if(TARGET server_test_inprocess)
  target_link_libraries(search_bench PRIVATE server_test_inprocess)
  target_compile_definitions(search_bench PRIVATE ZUBRA_BENCH_PROXY)
endif()
set_target_properties(search_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
# admin import-stock of a generated catalogue file beside sqlite3's .import (and psql's \copy).
add_executable(import_bench ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(import_bench PRIVATE server_admin server_services server_seed server_allocator)
set_target_properties(import_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
# admin import statement of a generated file of account movements beside sqlite3's .import (and psql's \copy).
add_executable(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp)
target_link_libraries(exchange_bench PRIVATE server_admin server_services server_allocator)
set_target_properties(exchange_bench PROPERTIES AUTOMOC OFF AUTORCC OFF)
