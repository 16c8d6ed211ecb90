/*
 * Assembles a complete Windows executable around machine code supplied by a callback. The start-up
 * code and a prologue go before the callback's bytes, and a return of nulo and the two runtimes
 * after them. The import slots and arena bounds are then bound as symbols, and x64_ensamblar runs
 * last because the code refers to them by name.
 */
#include "tests/zovezodid/runtime/programa_a_mano.h"

#include <string>

#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/valores.h"

namespace zovezodid::prueba {

namespace {

using namespace std::string_literals;

constexpr int64_t kArena = 0x401000;  // start of .arena, from the first code byte

}  // namespace

std::string imagen_a_mano(const std::function<void(BufferCodigo&)>& cuerpo, int64_t locales) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // The s suffix keeps the zero bytes inside the literal; as a plain C string it would end at the
  // first one.
  x64_emitir(b, "\x68\x80\x1F\x00\x00\x0F\xAE\x14\x24\x48\x83\xC4\x08"s);
  arranque_windows(b, 0);
  x64_prologo(b, 0, locales, 0);
  cuerpo(b);
  x64_push_constante(b, 0, 0);
  x64_retorno(b);
  runtime_windows_base(b);
  runtime_heap(b);
  plantar_simbolo(b, "iat_get", 0x4000D0);
  plantar_simbolo(b, "iat_write", 0x4000D8);
  plantar_simbolo(b, "iat_exit", 0x4000E0);
  plantar_simbolo(b, "gc_meta", kArena + 64);
  plantar_simbolo(b, "arena_inicio", kArena + 64);
  plantar_simbolo(b, "arena_fin", kArena + 0x4000000);
  return imagen_windows_v110(x64_ensamblar(b), BanderasUso{});
}

}  // namespace zovezodid::prueba
