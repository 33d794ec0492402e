# Delivery of the outbox by mail: the message form, SMTP through libcurl, the worker that
# claims and sends the entries.
add_library(server_mail STATIC
  ${CMAKE_CURRENT_LIST_DIR}/message.cpp ${CMAKE_CURRENT_LIST_DIR}/message.h
  ${CMAKE_CURRENT_LIST_DIR}/smtp.cpp ${CMAKE_CURRENT_LIST_DIR}/smtp.h
  ${CMAKE_CURRENT_LIST_DIR}/delivery.cpp ${CMAKE_CURRENT_LIST_DIR}/delivery.h)
target_link_libraries(server_mail PUBLIC server_store common zubra_config
                                  PRIVATE PkgConfig::CURL nlohmann_json::nlohmann_json)
set_target_properties(server_mail PROPERTIES AUTOMOC OFF AUTORCC OFF)
