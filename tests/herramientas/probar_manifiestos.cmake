# cmake -DDIRECTORIO=<scratch dir> -P probar_manifiestos.cmake
#
# Runs the manifest checks on a complete manifest and on one with each fault
# that must stop the configuration.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ZvCatalogo.cmake)
file(MAKE_DIRECTORY "${DIRECTORIO}")

# A complete manifest, every digest made from its entry's name.
set(lineas "")
foreach(e IN LISTS ZV_CATALOGO)
  string(SHA256 d "${e}")
  string(REPLACE "/" " " pa "${e}")
  list(APPEND lineas "${pa} ${d}")
endforeach()
list(GET lineas 0 primera)
list(GET lineas 1 segunda)
string(REGEX REPLACE " [0-9a-f]+$" "" segunda_sin_digesto "${segunda}")
string(REGEX MATCH "[0-9a-f]+$" digesto_primera "${primera}")

# probar(<name> <expected message or "">): checks the manifest in `lineas`.
function(probar nombre esperado)
  set(archivo "${DIRECTORIO}/${nombre}.txt")
  list(JOIN lineas "\n" texto)
  file(WRITE "${archivo}" "${texto}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DMANIFIESTO=${archivo} -P ${CMAKE_CURRENT_LIST_DIR}/comprobar_manifiesto.cmake
    RESULT_VARIABLE resultado ERROR_VARIABLE salida OUTPUT_QUIET)
  string(REGEX REPLACE "[ \t\n]+" " " salida "${salida}")  # messages come wrapped
  if(esperado STREQUAL "")
    if(NOT resultado EQUAL 0)
      message(FATAL_ERROR "${nombre}: refused\n${salida}")
    endif()
  elseif(resultado EQUAL 0 OR NOT salida MATCHES "${esperado}")
    message(FATAL_ERROR "${nombre}: expected \"${esperado}\", got\n${salida}")
  endif()
endfunction()

set(completo ${lineas})
probar(completo "")

set(lineas "" ${completo} "  ")
probar(con_lineas_en_blanco "")

set(lineas ${completo})
list(REMOVE_AT lineas 16)
probar(falta_una "no digest for windows-x86_64/publicador.exe")

set(lineas ${completo} "${primera}")
probar(repetida "linux-x86_64/compilador.elf is given twice")

set(lineas ${completo})
list(REMOVE_AT lineas 1)
list(APPEND lineas "${segunda_sin_digesto} ${digesto_primera}")
probar(digesto_de_otro "given for another file too")

foreach(malo IN ITEMS mayusculas corto largo vacio)
  set(lineas ${completo})
  list(REMOVE_AT lineas 1)
  if(malo STREQUAL "mayusculas")
    string(TOUPPER "${segunda}" linea)
    string(REPLACE "LINUX-X86_64 VERIFICAR.ELF" "linux-x86_64 verificar.elf" linea "${linea}")
    set(mensaje "not 64 lower-case")
  elseif(malo STREQUAL "corto")
    string(REGEX REPLACE ".$" "" linea "${segunda}")
    set(mensaje "not 64 lower-case")
  elseif(malo STREQUAL "largo")
    set(linea "${segunda}0")
    set(mensaje "not 64 lower-case")
  else()
    set(linea "${segunda_sin_digesto}")
    set(mensaje "expected platform, file name and digest")
  endif()
  list(APPEND lineas "${linea}")
  probar(digesto_${malo} "${mensaje}")
endforeach()

set(lineas ${completo} "linux-x86_64 extra.elf 0000000000000000000000000000000000000000000000000000000000000000")
probar(fuera_del_catalogo "linux-x86_64/extra.elf is not a file the catalogue holds")

set(lineas ${completo} "linux-x86_64 compilador.elf ${digesto_primera} de mas")
probar(cuatro_campos "expected platform, file name and digest")
