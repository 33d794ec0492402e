# Running it for real: the configuration file, metrics, backups.
add_library(server_ops STATIC
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp ${CMAKE_CURRENT_LIST_DIR}/config.h
  ${CMAKE_CURRENT_LIST_DIR}/backup.cpp ${CMAKE_CURRENT_LIST_DIR}/backup.h
  ${CMAKE_CURRENT_LIST_DIR}/metrics.cpp ${CMAKE_CURRENT_LIST_DIR}/metrics.h)
target_link_libraries(server_ops PUBLIC server_mail server_http server_store common zubra_config asio_beast
                                 PRIVATE PkgConfig::TOMLPLUSPLUS SQLite::SQLite3)
set_target_properties(server_ops PROPERTIES AUTOMOC OFF AUTORCC OFF)
