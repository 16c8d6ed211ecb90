/*
 * Turns p-code text into a Windows executable and can run it under wine. The text is loaded as a
 * module, each function gets a prologue, and each instruction is translated in order into one code
 * buffer; hand-written bodies take the same path without a module. Both routes begin in inicio and
 * end in terminar, which appends the runtimes, fills in absent routines, binds symbols and
 * assembles. Labels tie the pieces together: ip:N names an instruction and fn:N a function.
 */
#include "tests/zovezodid/runtime/programa_valores.h"

#include <string>

#include "tests/comun/constructor_modulo.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/x64/aritmetica.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/enlace_realbits.h"
#include "zovezodid/x64/nativas.h"
#include "zovezodid/x64/valores.h"

// Until the code generator is there, a minimal translation of the modules
// with the operation templates: enough for the value runtime's programs
// (no natives from 22 on, no text-to-real module).

namespace zovezodid::prueba {

namespace {

using namespace std::string_literals;

constexpr int64_t kArena = 0x401000;  // start of .arena, from the first code byte

// Looks the name up among the labels already placed, so the answer depends on what has been
// appended to the buffer so far.
bool definida(BufferCodigo& b, const std::string& etiqueta) {
  return tabla_buffer(b, tabla_etiquetas, etiqueta).count(etiqueta) != 0;
}

// Appends the code of one instruction, with its label first so that jumps to it also pass the
// stack guard. Each supported opcode returns from its own branch; falling through to the end means
// the opcode has no translation here.
void traducir(BufferCodigo& b, const ModuloPcode& m, int64_t ip) {
  const InstruccionPcode ins = decodificar_instruccion(m, static_cast<uint64_t>(ip));
  x64_etiqueta(b, "ip:" + std::to_string(ip));
  x64_guarda_pila(b);
  // The call to xg_gc comes before the opcode's own code, so the operands are still on the stack
  // while it runs.
  switch (ins.opcode) {
    case ADD: case CALL_NATIVE: case NEW_ARRAY: case INDEX: case SET_INDEX:
      x64_rel32(b, "\xE8", "xg_gc");
      break;
    default: break;
  }
  const int op = ins.opcode;
  if (op == PUSH_NULO) return x64_push_constante(b, 0, 0);
  if (op == PUSH_FALSO) return x64_push_constante(b, 1, 0);
  if (op == PUSH_VERDADERO) return x64_push_constante(b, 1, 1);
  if (op == PUSH_CONST) {
    const ConstantePcode& c = m.constantes.at(ins.a);
    if (c.tipo == 3) return x64_push_cadena(b, c.contenido);
    int64_t carga = 0;
    // Rebuilds the payload from eight little-endian bytes, highest first: bytes 01 02 followed by
    // six zeros give 0x0201, or 513. The cast to uint8_t matters, since a negative char would be
    // sign-extended and set all the higher bits.
    for (int k = 7; k >= 0; --k) carga = (carga << 8) | static_cast<uint8_t>(c.contenido[static_cast<size_t>(k)]);
    return x64_push_constante(b, c.tipo, carga);
  }
  if (op == POP) return x64_emitir(b, "\x58\x5A");
  if (op == DUP) return x64_emitir(b, "\x48\x8B\x04\x24\x48\x8B\x54\x24\x08\x52\x50");
  // The range tests here and below rely on the numeric order of the opcodes, so inserting an
  // opcode inside a range would send it to that template.
  if (op >= LOAD_LOCAL && op <= STORE_GLOBAL) return x64_variable(b, op, ins.a);
  if ((op >= ADD && op <= MOD) || op == BAND || op == BOR || op == BXOR || op == SHL || op == SHR)
    return x64_aritmetica_real(b, op, ip);
  if (op >= EQ && op <= GE) return x64_comparacion_real(b, op, ip);
  if (op == NEG || op == BNOT) return x64_negacion(b, op, ip);
  // The three share one truth test. A zero result sets the zero flag, which NOT turns into a
  // booleano and the two jumps use in opposite senses.
  if (op == NOT || op == JMP_FALSO || op == JMP_VERDADERO) {
    x64_emitir(b, "\x58\x5A");
    x64_call(b, "xreal_truth");
    x64_emitir(b, "\x48\x85\xC0");
    if (op == NOT) return x64_setcc_booleano(b, 4);
    // The target is a label name, so a forward jump can be written before its instruction has been
    // translated.
    return x64_rel32(b, op == JMP_FALSO ? "\x0F\x84" : "\x0F\x85", "ip:" + std::to_string(ins.a));
  }
  if (op == JMP) return x64_rel32(b, "\xE9", "ip:" + std::to_string(ins.a));
  if (op == CALL) {
    x64_rel32(b, "\xE8", "fn:" + std::to_string(ins.a));
    // The caller drops the arguments after the call, 16 bytes for each value: two arguments take
    // 32 bytes. The result is pushed only afterwards, so it lands where the arguments were.
    x64_emitir(b, "\x48\x81\xC4" + bytes_le32(16 * int64_t{ins.b}));
    return x64_emitir(b, "\x52\x50");
  }
  if (op == RET) return x64_retorno(b);
  if (op == NEW_ARRAY) {
    x64_emitir(b, "\xB9" + bytes_le32(ins.a));
    return x64_llamar_runtime(b, "xh_array", ins.a);
  }
  if (op == INDEX) return x64_llamar_runtime(b, "xh_index", 2);
  if (op == SET_INDEX) return x64_llamar_runtime(b, "xh_set", 3);
  if (op == CALL_NATIVE) return nativa_linea_ruta(b, ins.a, ip, EnlaceRealbits{-1, m.num_instrucciones});
  fallar_backend("opcode no soportado: " + std::to_string(op));
}

// Routines of other families that these programs may name but never reach.
void ausentes_a_fatal(BufferCodigo& b) {
  for (const char* e : {"xreal_bin", "xreal_cmp", "xreal_neg", "xreal_truth", "xreal_from_int",
                        "xreal_to_int", "xreal_print", "xtext_real", "xtext_text", "xtext_int",
                        "xtext_join", "xio_write", "xio_read", "wsys_args", "wsys_fail",
                        "wsys_line", "wsys_path"}) {
    // A routine that the buffer already holds is kept; a second label of that name would compete
    // with it.
    if (definida(b, e)) continue;
    x64_etiqueta(b, e);
    // This one is really called, by the NOT and conditional jump code in traducir, so it needs a
    // working target and not the fatal end.
    if (std::string(e) == "xreal_truth") {
      x64_jmp(b, "truth");  // every value of these programs is a non-real
    } else {
      x64_jmp(b, "fatal");
    }
  }
}

BufferCodigo inicio(int64_t globales) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  x64_emitir(b, "\x68\x80\x1F\x00\x00\x0F\xAE\x14\x24\x48\x83\xC4\x08"s);
  arranque_windows(b, globales);
  return b;
}

// The runtime, the symbols and the image.
std::string terminar(BufferCodigo& b, bool arena_128) {
  // The runtimes must come before ausentes_a_fatal, which decides by the labels they have placed.
  runtime_windows_base(b);
  runtime_heap(b);
  ausentes_a_fatal(b);
  plantar_simbolo(b, "iat_get", 0x4000D0);
  plantar_simbolo(b, "iat_write", 0x4000D8);
  plantar_simbolo(b, "iat_exit", 0x4000E0);
  plantar_simbolo(b, "gc_meta", kArena + 64);
  plantar_simbolo(b, "arena_inicio", kArena + 64);
  // The arena ends 128 MiB or 64 MiB after kArena. The same flag goes into the image's banderas
  // below, so the symbol and the image are built for the same size.
  plantar_simbolo(b, "arena_fin", kArena + (arena_128 ? 0x8000000 : 0x4000000));
  BanderasUso banderas;
  banderas.arena_128 = arena_128;
  return imagen_windows_v110(x64_ensamblar(b), banderas);
}

}  // namespace

std::string imagen_de_texto(std::string_view texto, bool arena_128) {
  const ModuloPcode m = cargar_modulo_v110(modulo_de_texto(texto));
  BufferCodigo b = inicio(static_cast<int64_t>(m.globales.size()));
  for (size_t f = 0; f < m.funciones.size(); ++f) {
    x64_prologo(b, m.funciones[f], static_cast<int64_t>(f));
    // The range is half open: fin is the first instruction after the function.
    for (uint32_t ip = m.funciones[f].inicio; ip < m.funciones[f].fin; ++ip) traducir(b, m, ip);
  }
  return terminar(b, arena_128);
}

std::string imagen_a_mano(const std::function<void(BufferCodigo&)>& cuerpo, int64_t locales) {
  BufferCodigo b = inicio(0);
  x64_prologo(b, 0, locales, 0);
  cuerpo(b);
  x64_push_constante(b, 0, 0);
  x64_retorno(b);
  return terminar(b, false);
}

wine::ResultadoWine ejecutar_texto(std::string_view texto, const std::string& entrada, bool arena_128) {
  return wine::ejecutar_imagen_en_wine(imagen_de_texto(texto, arena_128), {}, entrada);
}

}  // namespace zovezodid::prueba
