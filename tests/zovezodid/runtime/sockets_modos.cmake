# Socket readiness, non-blocking modes, reuse, shutdown, pending errors and
# the pipe probes.

# In programs translated by zovezodid and run under wine64.
include(ZvE2E)
add_executable(test_sockets_modos_wine ${CMAKE_CURRENT_LIST_DIR}/test_sockets_modos_wine.cpp)
target_link_libraries(test_sockets_modos_wine PRIVATE GTest::gtest_main)
zv_pruebas_e2e(test_sockets_modos_wine)

# In process, against stand-ins for Winsock and KERNEL32: arguments, codes
# and the answers wine does not give.
add_library(zv_arnes_modos STATIC ${CMAKE_CURRENT_LIST_DIR}/arnes_modos.cpp)
target_link_libraries(zv_arnes_modos PUBLIC zv_arnes_nucleo zv_runtime zv_x64 GTest::gtest)
add_executable(test_sockets_modos_nativo ${CMAKE_CURRENT_LIST_DIR}/test_sockets_modos_nativo.cpp)
target_link_libraries(test_sockets_modos_nativo PRIVATE zv_arnes_modos GTest::gtest_main)
gtest_discover_tests(test_sockets_modos_nativo)

add_executable(test_sockets_modos_estructura ${CMAKE_CURRENT_LIST_DIR}/test_sockets_modos_estructura.cpp)
target_link_libraries(test_sockets_modos_estructura PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_sockets_modos_estructura)
