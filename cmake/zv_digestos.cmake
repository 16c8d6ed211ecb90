# cmake -DFILAS=<rows> -DSALIDA=<.cpp> -P zv_digestos.cmake
#
# Writes the table of release digests from rows "platform file digesto <hex>"
# or "platform file archivo <path>" (the file is hashed here), failing when
# two files have the same digest. The output is rewritten only when it
# changes.
cmake_minimum_required(VERSION 3.20)
file(STRINGS "${FILAS}" filas)
set(tabla "")
set(vistos "")
foreach(fila IN LISTS filas)
  string(REGEX MATCH "^([^ ]+) ([^ ]+) (digesto|archivo) (.+)$" _ "${fila}")
  set(plataforma "${CMAKE_MATCH_1}")
  set(archivo "${CMAKE_MATCH_2}")
  if(CMAKE_MATCH_3 STREQUAL "archivo")
    file(SHA256 "${CMAKE_MATCH_4}" digesto)
  else()
    set(digesto "${CMAKE_MATCH_4}")
  endif()
  if(digesto IN_LIST vistos)
    message(FATAL_ERROR "${plataforma}/${archivo} has the digest of another release file")
  endif()
  list(APPEND vistos ${digesto})
  string(APPEND tabla "    {\"${plataforma}\", \"${archivo}\", \"${digesto}\"},\n")
endforeach()

set(texto "// Generated at build time; see cmake/ZvCatalogo.cmake.
#include \"servicios/digestos_release.h\"

namespace servicios {

namespace {

constexpr DigestoRelease kDigestos[] = {
${tabla}};

}  // namespace

std::span<const DigestoRelease> digestos_release() { return kDigestos; }

}  // namespace servicios
")
if(EXISTS "${SALIDA}")
  file(READ "${SALIDA}" anterior)
  if(anterior STREQUAL texto)
    return()
  endif()
endif()
file(WRITE "${SALIDA}" "${texto}")
