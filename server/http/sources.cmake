# HTTP layer: listener, one session per connection, and the router (request -> response).
add_library(server_http STATIC
  ${CMAKE_CURRENT_LIST_DIR}/httptypes.h
  ${CMAKE_CURRENT_LIST_DIR}/router.cpp ${CMAKE_CURRENT_LIST_DIR}/router.h
  ${CMAKE_CURRENT_LIST_DIR}/apiroutes.cpp ${CMAKE_CURRENT_LIST_DIR}/apiroutes.h
  ${CMAKE_CURRENT_LIST_DIR}/slowcalls.cpp ${CMAKE_CURRENT_LIST_DIR}/slowcalls.h
  ${CMAKE_CURRENT_LIST_DIR}/logwriter.cpp ${CMAKE_CURRENT_LIST_DIR}/logwriter.h
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp ${CMAKE_CURRENT_LIST_DIR}/session.h
  ${CMAKE_CURRENT_LIST_DIR}/server.cpp ${CMAKE_CURRENT_LIST_DIR}/server.h)
target_link_libraries(server_http PUBLIC server_rpc remote asio_beast zubra_config)
set_target_properties(server_http PROPERTIES AUTOMOC OFF AUTORCC OFF)
