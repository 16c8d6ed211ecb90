# Tests that translate p-code modules with the built zovezodid and run the
# executables under wine64 (tests/zovezodid/generador/programa_e2e.h).
#
#   add_executable(test_x test_x.cpp)
#   zv_pruebas_e2e(test_x [property value ...])
#
# in place of gtest_discover_tests(test_x): links the helper library, makes
# the test program depend on zovezodid and registers its tests with the wine
# fixture (zv_pruebas_wine) and the properties given.
include_guard(GLOBAL)
include(ZvWine)

function(zv_pruebas_e2e objetivo)
  target_link_libraries(${objetivo} PRIVATE zv_programa_e2e)
  add_dependencies(${objetivo} zovezodid)
  zv_pruebas_wine(${objetivo} ${ARGN})
endfunction()
