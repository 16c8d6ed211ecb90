# cmake -DMANIFIESTO=<file> -P comprobar_manifiesto.cmake
#
# The configure-time checks of a release manifest, on their own.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZvCatalogo.cmake)
zv_leer_manifiesto("${MANIFIESTO}")
zv_filas_del_catalogo(filas "${MANIFIESTO}")
message("manifest accepted")
