# Dispatch of TServerMethods1 calls over the shared catalogue (registry.h is the handler contract).
add_library(server_rpc STATIC
  ${CMAKE_CURRENT_LIST_DIR}/registry.h
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp ${CMAKE_CURRENT_LIST_DIR}/dispatch.h)
target_link_libraries(server_rpc PUBLIC remote zubra_config)
set_target_properties(server_rpc PROPERTIES AUTOMOC OFF AUTORCC OFF)
