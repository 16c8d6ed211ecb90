# IPv4 sockets: open, close, connect, bind, listen, accept, send, receive,
# local port and time-outs.

# The routines on this machine with stand-ins for Winsock (arnes_sistema.h).
add_executable(test_sockets4_nativo ${CMAKE_CURRENT_LIST_DIR}/test_sockets4_nativo.cpp)
target_link_libraries(test_sockets4_nativo PRIVATE zv_arnes_sistema GTest::gtest_main)
gtest_discover_tests(test_sockets4_nativo)

# The same routines in programs translated by zovezodid and run under wine64,
# on the loopback address.
include(ZvE2E)
find_package(Threads REQUIRED)
add_executable(test_sockets4_wine ${CMAKE_CURRENT_LIST_DIR}/test_sockets4_wine.cpp)
target_link_libraries(test_sockets4_wine PRIVATE GTest::gtest_main Threads::Threads)
zv_pruebas_e2e(test_sockets4_wine)

add_executable(test_sockets4_estructura ${CMAKE_CURRENT_LIST_DIR}/test_sockets4_estructura.cpp)
target_link_libraries(test_sockets4_estructura PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_sockets4_estructura)
