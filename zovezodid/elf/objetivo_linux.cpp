/*
 * Fills the table through which the shared stage driver produces Linux programs: start-up,
 * prologue and guard as one set, runtime emitters by family, and the final wrapping as an ELF
 * image.
 */
#include "zovezodid/elf/objetivo_linux.h"

#include "zovezodid/elf/arranque_linux.h"
#include "zovezodid/elf/guarda_linux.h"
#include "zovezodid/elf/heap_linux_etapa2.h"
#include "zovezodid/elf/imagen_elf.h"
#include "zovezodid/elf/runtime_linux.h"
#include "zovezodid/elf/xio_linux.h"
#include "zovezodid/etapas/runtimes_etapas.h"

namespace zovezodid {

namespace {

std::vector<SimboloFijo> sin_simbolos(const EtapaDriver&) { return {}; }

std::string imagen(const EtapaDriver&, std::string_view codigo_final) {
  return imagen_elf("linux-x86_64", codigo_final);
}

}  // namespace

// The driver indexes arranques by the value of e.memoria and familias by that of FamiliaEtapa, so
// the order of the entries matters. A stage that asks for a family left null ends in fatal().
constinit const ObjetivoEtapas kObjetivoLinux = {
    .comprueba_version = false,
    .arranques = {{
        {arranque_linux, x64_prologo_linux, x64_guarda_pila_linux},
        {arranque_linux_etapa2, x64_prologo_linux, x64_guarda_pila_linux},
        {arranque_linux_etapa3, x64_prologo_linux, x64_guarda_pila_linux},
    }},
    .base = runtime_linux,
    // No Linux stage takes natives 12 to 14 or 21.
    .familias = {runtime_heap_linux_etapa2, runtime_heap_etapa3, runtime_heap_etapa4, runtime_heap_etapa5,
                 emitir_xio_linux, nullptr, nullptr},
    .simbolos = sin_simbolos,
    .imagen = imagen,
};

}  // namespace zovezodid
