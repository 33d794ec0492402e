# The load of scripts/soak.sh (not run by ctest): dealers through the real proxy against
# instances that are killed under them, and the check of every order afterwards.
add_executable(soak_driver ${CMAKE_CURRENT_LIST_DIR}/soak_driver.cpp)
target_link_libraries(soak_driver PRIVATE demo_login remote server_store zubra_config)
set_target_properties(soak_driver PROPERTIES AUTOMOC OFF AUTORCC OFF)
add_dependencies(soak_driver zubra-server)
