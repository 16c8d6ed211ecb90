# Child processes, pipes and signals.

# In programs translated by zovezodid and run under wine64.
include(ZvE2E)
add_executable(test_procesos_wine ${CMAKE_CURRENT_LIST_DIR}/test_procesos_wine.cpp)
target_link_libraries(test_procesos_wine PRIVATE zv_programa_a_mano GTest::gtest_main)
zv_pruebas_e2e(test_procesos_wine)

# On this machine, with stand-ins for the Windows functions.
add_executable(test_procesos_nativo ${CMAKE_CURRENT_LIST_DIR}/test_procesos_nativo.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/arnes_procesos.cpp)
target_link_libraries(test_procesos_nativo PRIVATE zv_arnes_sistema GTest::gtest_main)
gtest_discover_tests(test_procesos_nativo)

add_executable(test_procesos_estructura ${CMAKE_CURRENT_LIST_DIR}/test_procesos_estructura.cpp)
target_link_libraries(test_procesos_estructura PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_procesos_estructura)
