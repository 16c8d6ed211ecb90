# System natives: conventions, whole files, arguments, line input, paths,
# file system, clocks, environment, directories, system facts, process ids.

# The routines run on this machine with stand-ins for the Windows functions.
# The core of the in-process harnesses (also of arnes_procesos and arnes_modos).
add_library(zv_arnes_nucleo STATIC ${CMAKE_CURRENT_LIST_DIR}/arnes_nucleo.cpp)
target_link_libraries(zv_arnes_nucleo PUBLIC zv_x64 GTest::gtest)
add_library(zv_arnes_sistema STATIC ${CMAKE_CURRENT_LIST_DIR}/arnes_sistema.cpp)
target_link_libraries(zv_arnes_sistema PUBLIC zv_arnes_nucleo zv_runtime zv_x64 GTest::gtest)

# One program per runtime source it tests: sistema_comun (the path rule),
# archivos, xio, sistema and tabla_descriptores.
foreach(_p sistema_comun archivos xio sistema tabla_descriptores)
  add_executable(test_${_p}_nativo ${CMAKE_CURRENT_LIST_DIR}/test_${_p}_nativo.cpp)
  target_link_libraries(test_${_p}_nativo PRIVATE zv_arnes_sistema GTest::gtest_main)
  gtest_discover_tests(test_${_p}_nativo)
endforeach()

# The same routines in programs translated by zovezodid and run under wine64.
include(ZvE2E)
add_executable(test_sistema_wine ${CMAKE_CURRENT_LIST_DIR}/test_sistema_wine.cpp)
target_link_libraries(test_sistema_wine PRIVATE GTest::gtest_main)
zv_pruebas_e2e(test_sistema_wine)

add_executable(test_sistema_estructura ${CMAKE_CURRENT_LIST_DIR}/test_sistema_estructura.cpp)
target_link_libraries(test_sistema_estructura PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_sistema_estructura)
