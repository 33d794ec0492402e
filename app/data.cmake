# Client datasets, the data grid and the spreadsheet export (library app_data).
add_library(app_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/clientdataset.cpp ${CMAKE_CURRENT_LIST_DIR}/clientdataset.h
  ${CMAKE_CURRENT_LIST_DIR}/datasetutils.cpp ${CMAKE_CURRENT_LIST_DIR}/datasetutils.h
  ${CMAKE_CURRENT_LIST_DIR}/gridlogic.cpp ${CMAKE_CURRENT_LIST_DIR}/gridlogic.h
  ${CMAKE_CURRENT_LIST_DIR}/gridlook.h
  ${CMAKE_CURRENT_LIST_DIR}/gridmodel.cpp ${CMAKE_CURRENT_LIST_DIR}/gridmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/griddelegate.cpp ${CMAKE_CURRENT_LIST_DIR}/griddelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/gridheader.cpp ${CMAKE_CURRENT_LIST_DIR}/gridheader.h
  ${CMAKE_CURRENT_LIST_DIR}/datagrid.cpp ${CMAKE_CURRENT_LIST_DIR}/datagrid.h
  ${CMAKE_CURRENT_LIST_DIR}/gridexport.cpp ${CMAKE_CURRENT_LIST_DIR}/gridexport.h
  ${CMAKE_SOURCE_DIR}/resources/icons/gridicons.qrc)
target_link_libraries(app_data PUBLIC app_xls remote Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Svg zubra_config)
set_target_properties(app_data PROPERTIES AUTOMOC ON AUTORCC ON)

# The .xls writer is plain C++ without Qt.
add_library(app_xls STATIC
  ${CMAKE_CURRENT_LIST_DIR}/xlswriter.cpp ${CMAKE_CURRENT_LIST_DIR}/xlswriter.h)
target_link_libraries(app_xls PUBLIC common zubra_config)
