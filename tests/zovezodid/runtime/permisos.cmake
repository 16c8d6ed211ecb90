# Read-only permission native: both forms of native 28.

# The routines on this machine with stand-ins for the Windows functions, and
# the emitters' labels and symbols.
add_executable(test_permisos_nativo ${CMAKE_CURRENT_LIST_DIR}/test_permisos_nativo.cpp)
target_link_libraries(test_permisos_nativo PRIVATE zv_arnes_sistema GTest::gtest_main)
gtest_discover_tests(test_permisos_nativo)

# Programs translated by zovezodid, and a hand-written one for the earlier
# form, run under wine64.
include(ZvE2E)
add_executable(test_permisos_wine ${CMAKE_CURRENT_LIST_DIR}/test_permisos_wine.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/test_permisos_a_mano.cpp)
target_link_libraries(test_permisos_wine PRIVATE zv_programa_a_mano GTest::gtest_main)
zv_pruebas_e2e(test_permisos_wine)
