# The test catalogue: for every file of the release catalogue
# (cmake/ZvCatalogo.cmake) the stand-in whose digest a test build carries,
# as rows of platform, file name and file. The files are all different. A
# stand-in may be a built program: $<TARGET_FILE:target>.
set(_d ${CMAKE_CURRENT_LIST_DIR})
set(ZV_CATALOGO_DE_PRUEBA
  linux-x86_64   compilador.elf     $<TARGET_FILE:compilador_prueba>
  linux-x86_64   verificar.elf      $<TARGET_FILE:verificar_prueba>
  linux-x86_64   zovezodid.elf      $<TARGET_FILE:nativizador_prueba>
  linux-x86_64   zovezodid-arm.elf  ${_d}/linux-x86_64/zovezodid-arm.elf
  linux-x86_64   publicador.elf     $<TARGET_FILE:publicador_prueba>
  linux-arm64    compilador.elf     ${_d}/linux-arm64/compilador.elf
  linux-arm64    verificar.elf      ${_d}/linux-arm64/verificar.elf
  linux-arm64    zovezodid.elf      ${_d}/linux-arm64/zovezodid.elf
  linux-arm64    zovezodid-arm.elf  ${_d}/linux-arm64/zovezodid-arm.elf
  linux-arm64    publicador.elf     ${_d}/linux-arm64/publicador.elf
  windows-x86_64 compilador.exe     ${_d}/windows-x86_64/compilador.exe
  windows-x86_64 verificar.exe      ${_d}/windows-x86_64/verificar.exe
  windows-x86_64 zovezodid.exe      ${_d}/windows-x86_64/zovezodid.exe
  windows-x86_64 compilador.zpc     ${_d}/windows-x86_64/compilador.zpc
  windows-x86_64 verificar.zpc      ${_d}/windows-x86_64/verificar.zpc
  windows-x86_64 zovezodid.zpc      ${_d}/windows-x86_64/zovezodid.zpc
  windows-x86_64 publicador.exe     ${_d}/windows-x86_64/publicador.exe
)
unset(_d)
