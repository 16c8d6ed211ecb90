# Value runtime: base block, heap and collector, cadenas, arreglos, printing
# and mapas. Modules are translated by zovezodid and run under wine64; the
# register routines and the heap's words are driven by hand-written code.
include(ZvE2E)

add_library(zv_programa_a_mano STATIC ${CMAKE_CURRENT_LIST_DIR}/programa_a_mano.cpp)
target_link_libraries(zv_programa_a_mano PUBLIC zv_runtime zv_x64 zv_pe)

foreach(_p base cadenas arreglos mapas impresion colector heap)
  add_executable(test_runtime_${_p} ${CMAKE_CURRENT_LIST_DIR}/test_${_p}.cpp)
  target_link_libraries(test_runtime_${_p} PRIVATE zv_programa_a_mano GTest::gtest_main)
  zv_pruebas_e2e(test_runtime_${_p})
endforeach()

# The emitters' labels, records and failures, in process.
add_executable(test_runtime_estructura_valores ${CMAKE_CURRENT_LIST_DIR}/test_estructura_valores.cpp)
target_link_libraries(test_runtime_estructura_valores PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_runtime_estructura_valores)
