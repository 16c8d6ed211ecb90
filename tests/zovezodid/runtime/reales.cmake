# Tests of the reals, the text conversions and the text-to-real module.
add_library(zv_prueba_reales STATIC
  ${CMAKE_CURRENT_LIST_DIR}/corpus_reales.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interprete_pcode.cpp)
target_link_libraries(zv_prueba_reales PUBLIC zv_pcode)

add_executable(test_realbits ${CMAKE_CURRENT_LIST_DIR}/test_realbits.cpp)
target_link_libraries(test_realbits PRIVATE zv_runtime zv_texto_pcode zv_prueba_reales
  zv_constructor_modulo GTest::gtest_main)
target_compile_definitions(test_realbits PRIVATE
  ZV_FUENTE_REALBITS="${PROJECT_SOURCE_DIR}/zovezodid/runtime/realbits/realbits.zps")
gtest_discover_tests(test_realbits)

add_executable(test_texto_pcode ${CMAKE_CURRENT_LIST_DIR}/test_texto_pcode.cpp)
target_link_libraries(test_texto_pcode PRIVATE zv_texto_pcode GTest::gtest_main)
gtest_discover_tests(test_texto_pcode)

# End to end under wine64: printing, arithmetic, conversions, native 20.
include(ZvE2E)
add_executable(test_reales ${CMAKE_CURRENT_LIST_DIR}/test_reales.cpp)
target_link_libraries(test_reales PRIVATE zv_prueba_reales GTest::gtest_main)
zv_pruebas_e2e(test_reales)

add_executable(test_emisor_reales ${CMAKE_CURRENT_LIST_DIR}/test_emisor_reales.cpp)
target_link_libraries(test_emisor_reales PRIVATE zv_runtime GTest::gmock GTest::gtest_main)
gtest_discover_tests(test_emisor_reales)
