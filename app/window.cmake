# The main window and the program's start, and zubra-b2b itself.
add_library(app_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tform1.cpp ${CMAKE_CURRENT_LIST_DIR}/tform1.h
  ${CMAKE_CURRENT_LIST_DIR}/style.cpp ${CMAKE_CURRENT_LIST_DIR}/style.h
  ${CMAKE_CURRENT_LIST_DIR}/clientstart.cpp ${CMAKE_CURRENT_LIST_DIR}/clientstart.h)
qt_add_resources(app_window zubra_style
  PREFIX /style
  BASE ${CMAKE_SOURCE_DIR}/resources/style
  FILES ${CMAKE_SOURCE_DIR}/resources/style/zubra.qss)
target_link_libraries(app_window PUBLIC app_foundation app_platform remote common zubra_config Qt6::Widgets)

add_executable(zubra-b2b ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zubra-b2b PRIVATE app_window)
