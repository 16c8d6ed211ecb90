# Value runtime: base block, heap and collector, cadenas, arreglos, printing
# and mapas, run end to end under wine64.
add_library(zv_prueba_valores STATIC ${CMAKE_CURRENT_LIST_DIR}/programa_valores.cpp)
target_link_libraries(zv_prueba_valores PUBLIC zv_runtime zv_x64 zv_pe zv_pcode zv_constructor_modulo zv_wine)

foreach(_p base cadenas arreglos mapas impresion colector heap)
  add_executable(test_runtime_${_p} ${CMAKE_CURRENT_LIST_DIR}/test_${_p}.cpp)
  target_link_libraries(test_runtime_${_p} PRIVATE zv_prueba_valores GTest::gtest_main)
  zv_pruebas_wine(test_runtime_${_p})
endforeach()

# The emitters' labels, records and failures, in process.
add_executable(test_runtime_estructura_valores ${CMAKE_CURRENT_LIST_DIR}/test_estructura_valores.cpp)
target_link_libraries(test_runtime_estructura_valores PRIVATE zv_runtime zv_x64 GTest::gtest_main)
gtest_discover_tests(test_runtime_estructura_valores)
