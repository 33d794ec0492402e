# The exchange with the distributor's ERP: the feed out on the API port.
add_library(server_exchange STATIC
  ${CMAKE_CURRENT_LIST_DIR}/feedroutes.cpp ${CMAKE_CURRENT_LIST_DIR}/feedroutes.h)
target_link_libraries(server_exchange PUBLIC server_http server_services server_web server_store common zubra_config
                                      PRIVATE nlohmann_json::nlohmann_json)
set_target_properties(server_exchange PROPERTIES AUTOMOC OFF AUTORCC OFF)
