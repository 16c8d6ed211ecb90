# Socket readiness, non-blocking modes, reuse, shutdown, pending errors and
# the pipe probes.

# In programs translated by zovezodid and run under wine64.
include(ZvE2E)
add_executable(test_sockets_modos_wine ${CMAKE_CURRENT_LIST_DIR}/test_sockets_modos_wine.cpp)
target_link_libraries(test_sockets_modos_wine PRIVATE GTest::gtest_main)
zv_pruebas_e2e(test_sockets_modos_wine)
