# The server's database: SOCI session pool, migrations, password hashes, queries into data packets, the catalogue
# search, the stock writer and the bulk stock loader.
add_library(server_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/store.cpp ${CMAKE_CURRENT_LIST_DIR}/store.h
  ${CMAKE_CURRENT_LIST_DIR}/migrations.cpp ${CMAKE_CURRENT_LIST_DIR}/migrations.h
  ${CMAKE_CURRENT_LIST_DIR}/passwords.cpp ${CMAKE_CURRENT_LIST_DIR}/passwords.h
  ${CMAKE_CURRENT_LIST_DIR}/cardlinks.cpp ${CMAKE_CURRENT_LIST_DIR}/cardlinks.h
  ${CMAKE_CURRENT_LIST_DIR}/query.cpp ${CMAKE_CURRENT_LIST_DIR}/query.h
  ${CMAKE_CURRENT_LIST_DIR}/searchtext.cpp ${CMAKE_CURRENT_LIST_DIR}/searchtext.h
  ${CMAKE_CURRENT_LIST_DIR}/stocksearch.cpp ${CMAKE_CURRENT_LIST_DIR}/stocksearch.h
  ${CMAKE_CURRENT_LIST_DIR}/stockwriter.cpp ${CMAKE_CURRENT_LIST_DIR}/stockwriter.h
  ${CMAKE_CURRENT_LIST_DIR}/stockload.cpp ${CMAKE_CURRENT_LIST_DIR}/stockload.h
  ${CMAKE_CURRENT_LIST_DIR}/trigrambuild.cpp ${CMAKE_CURRENT_LIST_DIR}/trigrambuild.h
  ${CMAKE_CURRENT_LIST_DIR}/sqlitestatement.cpp ${CMAKE_CURRENT_LIST_DIR}/sqlitestatement.h
  ${CMAKE_CURRENT_LIST_DIR}/rawhandles.h)
target_link_libraries(server_store PUBLIC remote common soci zubra_config PRIVATE PkgConfig::SODIUM)
set_target_properties(server_store PROPERTIES AUTOMOC OFF AUTORCC OFF)
