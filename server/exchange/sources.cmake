# The exchange with the distributor's ERP: one import road for every kind of data (CSV reading,
# checks, staging, the set statements), its two doors (the admin command and the HTTP routes),
# integration keys, the exchange status and the feed out.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(server_exchange STATIC
  ${CMAKE_CURRENT_LIST_DIR}/exchangecsv.cpp ${CMAKE_CURRENT_LIST_DIR}/exchangecsv.h
  ${CMAKE_CURRENT_LIST_DIR}/importroad.cpp ${CMAKE_CURRENT_LIST_DIR}/importroad.h
  ${CMAKE_CURRENT_LIST_DIR}/kinds.h
  ${CMAKE_CURRENT_LIST_DIR}/tablekinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orderkinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/integrationkeys.cpp ${CMAKE_CURRENT_LIST_DIR}/integrationkeys.h
  ${CMAKE_CURRENT_LIST_DIR}/exchangestatus.cpp ${CMAKE_CURRENT_LIST_DIR}/exchangestatus.h
  ${CMAKE_CURRENT_LIST_DIR}/exchangeroutes.cpp ${CMAKE_CURRENT_LIST_DIR}/exchangeroutes.h
  ${CMAKE_CURRENT_LIST_DIR}/feedroutes.cpp ${CMAKE_CURRENT_LIST_DIR}/feedroutes.h
  # The catalogue's CSV reader, which the parts and discounts kinds read with.
  ${CMAKE_CURRENT_LIST_DIR}/../stockcsv.cpp ${CMAKE_CURRENT_LIST_DIR}/../stockcsv.h)
target_link_libraries(server_exchange PUBLIC server_store server_http server_services server_web nlohmann_json::nlohmann_json
                                      PRIVATE PkgConfig::LIBZIP)
set_target_properties(server_exchange PROPERTIES AUTOMOC OFF AUTORCC OFF)
