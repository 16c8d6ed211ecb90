# IPv6 sockets: open, connect, bind, send, receive and local port.

# The routines on this machine with stand-ins for the Winsock functions.
add_executable(test_sockets6_nativo ${CMAKE_CURRENT_LIST_DIR}/test_sockets6_nativo.cpp)
target_link_libraries(test_sockets6_nativo PRIVATE zv_arnes_sistema GTest::gtest_main)
gtest_discover_tests(test_sockets6_nativo)

# Programs translated by zovezodid and run under wine64, on ::1 only.
include(ZvE2E)
add_executable(test_sockets6_wine ${CMAKE_CURRENT_LIST_DIR}/test_sockets6_wine.cpp)
target_link_libraries(test_sockets6_wine PRIVATE GTest::gtest_main)
zv_pruebas_e2e(test_sockets6_wine)

add_executable(test_sockets6_estructura ${CMAKE_CURRENT_LIST_DIR}/test_sockets6_estructura.cpp)
target_link_libraries(test_sockets6_estructura PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_sockets6_estructura)
