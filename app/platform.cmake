# Qt-free computer identity and folders; linked by the client and by the server's demo seed.
add_library(app_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identity.h
  ${CMAKE_CURRENT_LIST_DIR}/identity_platform.h)
if(WIN32)
  target_sources(app_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/identity_windows.cpp)
  target_link_libraries(app_platform PRIVATE ws2_32 netapi32 ole32 oleaut32 wbemuuid shell32)
else()
  target_sources(app_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/identity_linux.cpp)
endif()
target_link_libraries(app_platform PUBLIC common zubra_config)
set_target_properties(app_platform PROPERTIES AUTOMOC OFF AUTORCC OFF)
