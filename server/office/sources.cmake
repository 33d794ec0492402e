# The back office on its own port: pages for the distributor's staff over the same services as
# the API and the admin commands; its listener and sessions are those of server/http.
add_library(server_office STATIC
  ${CMAKE_CURRENT_LIST_DIR}/html.cpp ${CMAKE_CURRENT_LIST_DIR}/html.h
  ${CMAKE_CURRENT_LIST_DIR}/noticehtml.cpp ${CMAKE_CURRENT_LIST_DIR}/noticehtml.h
  ${CMAKE_CURRENT_LIST_DIR}/upload.cpp ${CMAKE_CURRENT_LIST_DIR}/upload.h
  ${CMAKE_CURRENT_LIST_DIR}/office.cpp ${CMAKE_CURRENT_LIST_DIR}/office.h ${CMAKE_CURRENT_LIST_DIR}/officepage.h
  ${CMAKE_CURRENT_LIST_DIR}/userpages.cpp ${CMAKE_CURRENT_LIST_DIR}/noticepages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchangepages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orderpages.cpp)
target_link_libraries(server_office PUBLIC server_http server_web server_services server_store server_exchange common zubra_config
                                    PRIVATE nlohmann_json::nlohmann_json)
set_target_properties(server_office PROPERTIES AUTOMOC OFF AUTORCC OFF)
