# The web host on the web port: pages (pictures, request form, card payment page, setup download).
# Its listener and sessions, plain and HTTPS, are those of server/http.
add_library(server_web STATIC
  ${CMAKE_CURRENT_LIST_DIR}/webtext.cpp ${CMAKE_CURRENT_LIST_DIR}/webtext.h
  ${CMAKE_CURRENT_LIST_DIR}/webhost.cpp ${CMAKE_CURRENT_LIST_DIR}/webhost.h)
target_link_libraries(server_web PUBLIC server_http server_store server_services common zubra_config
                                 PRIVATE nlohmann_json::nlohmann_json)
set_target_properties(server_web PROPERTIES AUTOMOC OFF AUTORCC OFF)
