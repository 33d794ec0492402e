# Qt foundation of the client: the message point, clock and exit point, connection retries,
# background jobs and the standard page load, configuration and locale.
add_library(app_foundation STATIC
  ${CMAKE_CURRENT_LIST_DIR}/messages.cpp ${CMAKE_CURRENT_LIST_DIR}/messages.h
  ${CMAKE_CURRENT_LIST_DIR}/uithread.cpp ${CMAKE_CURRENT_LIST_DIR}/uithread.h
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp ${CMAKE_CURRENT_LIST_DIR}/clock.h
  ${CMAKE_CURRENT_LIST_DIR}/exitpoint.cpp ${CMAKE_CURRENT_LIST_DIR}/exitpoint.h
  ${CMAKE_CURRENT_LIST_DIR}/await.cpp ${CMAKE_CURRENT_LIST_DIR}/await.h
  ${CMAKE_CURRENT_LIST_DIR}/baglantiac.cpp ${CMAKE_CURRENT_LIST_DIR}/baglantiac.h
  ${CMAKE_CURRENT_LIST_DIR}/pageload.cpp ${CMAKE_CURRENT_LIST_DIR}/pageload.h
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp ${CMAKE_CURRENT_LIST_DIR}/config.h
  ${CMAKE_CURRENT_LIST_DIR}/numberlocale.cpp ${CMAKE_CURRENT_LIST_DIR}/numberlocale.h
  ${CMAKE_CURRENT_LIST_DIR}/clientapplication.cpp ${CMAKE_CURRENT_LIST_DIR}/clientapplication.h)
target_link_libraries(app_foundation
  PUBLIC app_platform remote common zubra_config Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent)
