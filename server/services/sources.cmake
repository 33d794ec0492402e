# Business logic by subject over the store: login, catalogue and prices, basket, orders, notices,
# order history, statement, back-orders, sales desk and requests.
add_library(server_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/services.cpp ${CMAKE_CURRENT_LIST_DIR}/services.h
  ${CMAKE_CURRENT_LIST_DIR}/context.cpp ${CMAKE_CURRENT_LIST_DIR}/context.h
  ${CMAKE_CURRENT_LIST_DIR}/pricing.cpp ${CMAKE_CURRENT_LIST_DIR}/pricing.h
  ${CMAKE_CURRENT_LIST_DIR}/referencecache.cpp ${CMAKE_CURRENT_LIST_DIR}/referencecache.h
  ${CMAKE_CURRENT_LIST_DIR}/sessions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ordermail.cpp ${CMAKE_CURRENT_LIST_DIR}/ordermail.h
  ${CMAKE_CURRENT_LIST_DIR}/notices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history.cpp ${CMAKE_CURRENT_LIST_DIR}/statement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backorders.cpp ${CMAKE_CURRENT_LIST_DIR}/salesdesk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basketlines.h
  ${CMAKE_CURRENT_LIST_DIR}/quickorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audit.cpp ${CMAKE_CURRENT_LIST_DIR}/audit.h
  ${CMAKE_CURRENT_LIST_DIR}/feed.cpp ${CMAKE_CURRENT_LIST_DIR}/feed.h
  ${CMAKE_CURRENT_LIST_DIR}/staff.cpp ${CMAKE_CURRENT_LIST_DIR}/staff.h
  ${CMAKE_CURRENT_LIST_DIR}/backoffice.cpp ${CMAKE_CURRENT_LIST_DIR}/backoffice.h
  ${CMAKE_CURRENT_LIST_DIR}/publishing.cpp ${CMAKE_CURRENT_LIST_DIR}/publishing.h)
target_link_libraries(server_services PUBLIC server_store remote common zubra_config)
target_link_libraries(server_services PUBLIC server_reports PRIVATE nlohmann_json::nlohmann_json)
set_target_properties(server_services PROPERTIES AUTOMOC OFF AUTORCC OFF)
