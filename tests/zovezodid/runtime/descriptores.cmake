# File descriptors: open, close, read, write, seek and flush.

# The routines run on this machine with stand-ins for the Windows functions.
add_executable(test_descriptores_nativo ${CMAKE_CURRENT_LIST_DIR}/test_descriptores_nativo.cpp)
target_link_libraries(test_descriptores_nativo PRIVATE zv_arnes_sistema GTest::gtest_main)
gtest_discover_tests(test_descriptores_nativo)

# The same routines in programs translated by zovezodid and run under wine64.
include(ZvE2E)
add_executable(test_descriptores_wine ${CMAKE_CURRENT_LIST_DIR}/test_descriptores_wine.cpp)
target_link_libraries(test_descriptores_wine PRIVATE GTest::gtest_main)
zv_pruebas_e2e(test_descriptores_wine)

add_executable(test_descriptores_estructura ${CMAKE_CURRENT_LIST_DIR}/test_descriptores_estructura.cpp)
target_link_libraries(test_descriptores_estructura PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_descriptores_estructura)
