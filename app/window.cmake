# The main window and the program's start, and zubra-b2b itself.
# (Rebuilt from the build tree after an accidental revert; the frame library and resources as they were.)
add_library(app_frame STATIC
  ${CMAKE_CURRENT_LIST_DIR}/shell.cpp ${CMAKE_CURRENT_LIST_DIR}/shell.h
  ${CMAKE_CURRENT_LIST_DIR}/tabdrawing.cpp ${CMAKE_CURRENT_LIST_DIR}/tabdrawing.h
  ${CMAKE_CURRENT_LIST_DIR}/musteritipi.cpp ${CMAKE_CURRENT_LIST_DIR}/musteritipi.h
  ${CMAKE_CURRENT_LIST_DIR}/mesgulgosterge.cpp ${CMAKE_CURRENT_LIST_DIR}/mesgulgosterge.h
  ${CMAKE_CURRENT_LIST_DIR}/ayar.cpp ${CMAKE_CURRENT_LIST_DIR}/ayar.h)
target_link_libraries(app_frame PUBLIC app_platform common zubra_config Qt6::Widgets)

add_library(app_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tform1.cpp ${CMAKE_CURRENT_LIST_DIR}/tform1.h
  ${CMAKE_CURRENT_LIST_DIR}/tgirisform.cpp ${CMAKE_CURRENT_LIST_DIR}/tgirisform.h
  ${CMAKE_CURRENT_LIST_DIR}/yenidengiris.cpp ${CMAKE_CURRENT_LIST_DIR}/yenidengiris.h
  ${CMAKE_CURRENT_LIST_DIR}/style.cpp ${CMAKE_CURRENT_LIST_DIR}/style.h
  ${CMAKE_CURRENT_LIST_DIR}/clientstart.cpp ${CMAKE_CURRENT_LIST_DIR}/clientstart.h)
qt_add_resources(app_window zubra_style
  PREFIX /style
  BASE ${CMAKE_SOURCE_DIR}/resources/style
  FILES ${CMAKE_SOURCE_DIR}/resources/style/zubra.qss)
qt_add_resources(app_window zubra_login
  PREFIX /login
  BASE ${CMAKE_SOURCE_DIR}/resources/login
  FILES ${CMAKE_SOURCE_DIR}/resources/login/arkaplan.svg)
qt_add_resources(app_window zubra_frame
  PREFIX /frame
  BASE ${CMAKE_SOURCE_DIR}/resources/frame
  FILES ${CMAKE_SOURCE_DIR}/resources/frame/logo.svg ${CMAKE_SOURCE_DIR}/resources/frame/ara.svg
        ${CMAKE_SOURCE_DIR}/resources/frame/temizle.svg ${CMAKE_SOURCE_DIR}/resources/frame/menu.svg)
qt_add_resources(app_window zubra_pages
  PREFIX /pages
  BASE ${CMAKE_SOURCE_DIR}/resources/pages
  FILES ${CMAKE_SOURCE_DIR}/resources/pages/stoklistesi.svg ${CMAKE_SOURCE_DIR}/resources/pages/sepet.svg
        ${CMAKE_SOURCE_DIR}/resources/pages/onceki.svg ${CMAKE_SOURCE_DIR}/resources/pages/ekstre.svg
        ${CMAKE_SOURCE_DIR}/resources/pages/yeniler.svg ${CMAKE_SOURCE_DIR}/resources/pages/kampanyali.svg
        ${CMAKE_SOURCE_DIR}/resources/pages/duyuru.svg ${CMAKE_SOURCE_DIR}/resources/pages/bakiyeler.svg
        ${CMAKE_SOURCE_DIR}/resources/pages/sanalpos.svg)
target_link_libraries(app_window PUBLIC requests app_frame orders catalogue app_foundation app_platform app_data remote
  common zubra_config Qt6::Widgets)

add_executable(zubra-b2b ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(zubra-b2b PRIVATE app_window)
