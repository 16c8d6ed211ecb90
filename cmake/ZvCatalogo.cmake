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
include_guard(GLOBAL)

set(QUIVRENA_MANIFIESTO "" CACHE FILEPATH
    "Release manifest: one line per file, platform, file name and SHA-256")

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

function(zv_digestos_release salida)
  set(dependencias "")
  if(QUIVRENA_MANIFIESTO)
    if(NOT EXISTS "${QUIVRENA_MANIFIESTO}")
      message(FATAL_ERROR "QUIVRENA_MANIFIESTO: ${QUIVRENA_MANIFIESTO} does not exist")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUIVRENA_MANIFIESTO}")
    file(STRINGS "${QUIVRENA_MANIFIESTO}" lineas)
    set(n 0)
    set(vistos "")
    foreach(linea IN LISTS lineas)
      math(EXPR n "${n} + 1")
      string(STRIP "${linea}" linea)
      if(linea STREQUAL "")
        continue()
      endif()
      string(REGEX MATCHALL "[^ \t]+" campos "${linea}")
      list(LENGTH campos k)
      set(donde "${QUIVRENA_MANIFIESTO}:${n}")
      if(NOT k EQUAL 3)
        message(FATAL_ERROR "${donde}: expected platform, file name and digest")
      endif()
      list(GET campos 0 plataforma)
      list(GET campos 1 archivo)
      list(GET campos 2 digesto)
      string(LENGTH "${digesto}" largo)
      if(NOT digesto MATCHES "^[0-9a-f]+$" OR NOT largo EQUAL 64)
        message(FATAL_ERROR "${donde}: the digest is not 64 lower-case hexadecimal characters")
      endif()
      if(digesto IN_LIST vistos)
        message(FATAL_ERROR "${donde}: the digest of ${plataforma}/${archivo} is given for another file too")
      endif()
      list(APPEND vistos ${digesto})
      _zv_fuente_de(${plataforma} ${archivo} "digesto ${digesto}" "${donde}")
    endforeach()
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

  # One line per entry in catalogue order: platform, file name, then
  # "digesto <hex>" or "archivo <path>".
  set(contenido "")
  foreach(e IN LISTS ZV_CATALOGO)
    if(NOT DEFINED _zv_fuente_${e})
      message(FATAL_ERROR "${origen}: no digest for ${e}")
    endif()
    string(REPLACE "/" " " pa "${e}")
    string(APPEND contenido "${pa} ${_zv_fuente_${e}}\n")
  endforeach()
  set(filas_archivo ${CMAKE_CURRENT_BINARY_DIR}/digestos_release.txt)
  file(GENERATE OUTPUT ${filas_archivo} CONTENT "${contenido}")
  add_custom_command(
    OUTPUT ${salida}
    COMMAND ${CMAKE_COMMAND} -DFILAS=${filas_archivo} -DSALIDA=${salida} -P ${_zv_script_digestos}
    DEPENDS ${filas_archivo} ${_zv_script_digestos} ${dependencias}
    COMMENT "Digests of the release files"
    VERBATIM)
endfunction()
