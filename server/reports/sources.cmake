# The server's PDF documents (card payment receipts, reports 6 and 7) drawn with cairo and pango,
# and the queries that gather their data from the store.
add_library(server_reports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pdfdocument.cpp ${CMAKE_CURRENT_LIST_DIR}/pdfdocument.h
  ${CMAKE_CURRENT_LIST_DIR}/documents.cpp ${CMAKE_CURRENT_LIST_DIR}/documents.h
  ${CMAKE_CURRENT_LIST_DIR}/reportqueries.cpp ${CMAKE_CURRENT_LIST_DIR}/reportqueries.h)
target_link_libraries(server_reports PUBLIC server_store common zubra_config
                                     PRIVATE PkgConfig::PANGOCAIRO PkgConfig::CAIRO)
set_target_properties(server_reports PROPERTIES AUTOMOC OFF AUTORCC OFF)
