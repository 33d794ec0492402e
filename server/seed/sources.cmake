# Demo business and large generated catalogues; pictures drawn and encoded here (libjpeg for
# JPEG, own GIF and BMP writers).
find_package(JPEG REQUIRED)
add_library(server_seed STATIC
  ${CMAKE_CURRENT_LIST_DIR}/seed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partgenerator.cpp ${CMAKE_CURRENT_LIST_DIR}/partgenerator.h
  ${CMAKE_CURRENT_LIST_DIR}/demofiles.cpp ${CMAKE_CURRENT_LIST_DIR}/demofiles.h
  ${CMAKE_CURRENT_LIST_DIR}/images.cpp ${CMAKE_CURRENT_LIST_DIR}/images.h)
target_link_libraries(server_seed PUBLIC server_store platform remote common zubra_config JPEG::JPEG)
set_target_properties(server_seed PROPERTIES AUTOMOC OFF AUTORCC OFF)
