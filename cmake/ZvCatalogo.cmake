# The digests the services library carries: per platform the tool catalogue
# in its order, then the publisher. They come from the release manifest
# (-DQUIVRENA_MANIFIESTO=<file>) or, without one, from the stand-in files of
# the test catalogue (tests/herramientas/catalogo_de_prueba.cmake), hashed at
# build time.
#
#   zv_digestos_release(<generated .cpp>)
#
# checks the manifest or the test catalogue and adds the command that writes
# the table of digests (servicios/digestos_release.h) into the .cpp.
# zv_leer_manifiesto and zv_filas_del_catalogo also run in script mode, for
# the tests of the checks.
include_guard(GLOBAL)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(QUIVRENA_MANIFIESTO "" CACHE FILEPATH
      "Release manifest: one line per file, platform, file name and SHA-256")
endif()

# One entry per file: platform/file name.
set(ZV_CATALOGO
  linux-x86_64/compilador.elf
  linux-x86_64/verificar.elf
  linux-x86_64/zovezodid.elf
  linux-x86_64/zovezodid-arm.elf
  linux-x86_64/publicador.elf
  linux-arm64/compilador.elf
  linux-arm64/verificar.elf
  linux-arm64/zovezodid.elf
  linux-arm64/zovezodid-arm.elf
  linux-arm64/publicador.elf
  windows-x86_64/compilador.exe
  windows-x86_64/verificar.exe
  windows-x86_64/zovezodid.exe
  windows-x86_64/compilador.zpc
  windows-x86_64/verificar.zpc
  windows-x86_64/zovezodid.zpc
  windows-x86_64/publicador.exe)

set(_zv_script_digestos ${CMAKE_CURRENT_LIST_DIR}/zv_digestos.cmake)

# Records `valor` for the entry `plataforma/archivo` in the variable
# _zv_fuente_<entry>, failing on an entry outside the catalogue or one given
# twice. `donde` names the place for the message.
macro(_zv_fuente_de plataforma archivo valor donde)
  set(_zv_e "${plataforma}/${archivo}")
  if(NOT _zv_e IN_LIST ZV_CATALOGO)
    message(FATAL_ERROR "${donde}: ${_zv_e} is not a file the catalogue holds")
  endif()
  if(DEFINED _zv_fuente_${_zv_e})
    message(FATAL_ERROR "${donde}: ${_zv_e} is given twice")
  endif()
  set(_zv_fuente_${_zv_e} "${valor}")
endmacro()

# Reads a release manifest: the source of each entry becomes "digesto <hex>".
# Fails on a line that is not platform, file name and 64 lower-case
# hexadecimal characters, on an entry outside the catalogue or given twice,
# and on a digest given for two files.
macro(zv_leer_manifiesto manifiesto)
  if(NOT EXISTS "${manifiesto}")
    message(FATAL_ERROR "QUIVRENA_MANIFIESTO: ${manifiesto} does not exist")
  endif()
  file(STRINGS "${manifiesto}" _zv_lineas)
  set(_zv_n 0)
  set(_zv_vistos "")
  foreach(_zv_linea IN LISTS _zv_lineas)
    math(EXPR _zv_n "${_zv_n} + 1")
    string(STRIP "${_zv_linea}" _zv_linea)
    if(_zv_linea STREQUAL "")
      continue()
    endif()
    string(REGEX MATCHALL "[^ \t]+" _zv_campos "${_zv_linea}")
    list(LENGTH _zv_campos _zv_k)
    set(_zv_donde "${manifiesto}:${_zv_n}")
    if(NOT _zv_k EQUAL 3)
      message(FATAL_ERROR "${_zv_donde}: expected platform, file name and digest")
    endif()
    list(GET _zv_campos 0 _zv_plataforma)
    list(GET _zv_campos 1 _zv_archivo)
    list(GET _zv_campos 2 _zv_digesto)
    string(LENGTH "${_zv_digesto}" _zv_largo)
    if(NOT _zv_digesto MATCHES "^[0-9a-f]+$" OR NOT _zv_largo EQUAL 64)
      message(FATAL_ERROR "${_zv_donde}: the digest is not 64 lower-case hexadecimal characters")
    endif()
    _zv_fuente_de(${_zv_plataforma} ${_zv_archivo} "digesto ${_zv_digesto}" "${_zv_donde}")
    if(_zv_digesto IN_LIST _zv_vistos)
      message(FATAL_ERROR "${_zv_donde}: the digest of ${_zv_plataforma}/${_zv_archivo} is given for another file too")
    endif()
    list(APPEND _zv_vistos ${_zv_digesto})
  endforeach()
endmacro()

# The rows for zv_digestos.cmake, one line per entry in catalogue order:
# platform, file name, then the entry's source. Fails when an entry has none.
function(zv_filas_del_catalogo variable origen)
  set(contenido "")
  foreach(e IN LISTS ZV_CATALOGO)
    if(NOT DEFINED _zv_fuente_${e})
      message(FATAL_ERROR "${origen}: no digest for ${e}")
    endif()
    string(REPLACE "/" " " pa "${e}")
    string(APPEND contenido "${pa} ${_zv_fuente_${e}}\n")
  endforeach()
  set(${variable} "${contenido}" PARENT_SCOPE)
endfunction()

function(zv_digestos_release salida)
  set(dependencias "")
  if(QUIVRENA_MANIFIESTO)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUIVRENA_MANIFIESTO}")
    zv_leer_manifiesto("${QUIVRENA_MANIFIESTO}")
    set(origen "${QUIVRENA_MANIFIESTO}")
  else()
    include(${PROJECT_SOURCE_DIR}/tests/herramientas/catalogo_de_prueba.cmake)
    set(filas ${ZV_CATALOGO_DE_PRUEBA})
    set(donde "tests/herramientas/catalogo_de_prueba.cmake")
    list(LENGTH filas k)
    math(EXPR resto "${k} % 3")
    if(NOT resto EQUAL 0)
      message(FATAL_ERROR "${donde}: rows are platform, file name and file")
    endif()
    while(filas)
      list(POP_FRONT filas plataforma archivo ruta)
      _zv_fuente_de(${plataforma} ${archivo} "archivo ${ruta}" "${donde}")
      list(APPEND dependencias "${ruta}")
      if(ruta MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
        list(APPEND dependencias ${CMAKE_MATCH_1})
      elseif(NOT EXISTS "${ruta}")
        message(FATAL_ERROR "${donde}: ${ruta} does not exist")
      endif()
    endwhile()
    set(origen "the test catalogue")
  endif()

  zv_filas_del_catalogo(contenido "${origen}")
  set(filas_archivo ${CMAKE_CURRENT_BINARY_DIR}/digestos_release.txt)
  file(GENERATE OUTPUT ${filas_archivo} CONTENT "${contenido}")
  add_custom_command(
    OUTPUT ${salida}
    COMMAND ${CMAKE_COMMAND} -DFILAS=${filas_archivo} -DSALIDA=${salida} -P ${_zv_script_digestos}
    DEPENDS ${filas_archivo} ${_zv_script_digestos} ${dependencias}
    COMMENT "Digests of the release files"
    VERBATIM)
endfunction()
