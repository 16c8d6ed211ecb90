# Tests that run Windows programs under wine64.
#
# The CTest fixture "zv_wine" (tests/wine) prepares private wine prefixes once
# per test run, one per slot, each with its own wineserver pinned to one CPU.
# A test program that runs anything under wine registers its tests with
#
#   zv_pruebas_wine(target [property value ...])
#
# in place of gtest_discover_tests(target): it links the harness library
# zv_wine (tests/wine/ejecutar_wine.h) and gives every discovered test the
# fixture, the label "wine" and the properties passed after the target.
include_guard(GLOBAL)

set(ZV_WINE64 /usr/lib/wine/wine64 CACHE FILEPATH "wine64 loader used by the tests")
set(ZV_WINESERVER /usr/lib/wine/wineserver64 CACHE FILEPATH "wineserver used by the tests")
set(ZV_WINE_RANURAS 8 CACHE STRING "Most wine prefixes, one per CPU, that a test run prepares")
set(ZV_WINE_RAIZ ${CMAKE_BINARY_DIR}/wine)

function(zv_pruebas_wine objetivo)
  target_link_libraries(${objetivo} PRIVATE zv_wine)
  gtest_discover_tests(${objetivo} PROPERTIES FIXTURES_REQUIRED zv_wine LABELS wine ${ARGN})
endfunction()
