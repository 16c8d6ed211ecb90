/*
 * Emits the x64 code for one native call, picking the routine by the native's number.
 * nativa_linea_ruta, nativa_args_fallo, nativa_xio, x64_nativa_etapa5, x64_nativa_etapa4 and
 * x64_nativa_etapa3 form a chain: each handles a few numbers and passes the rest down, so the
 * first to take a number decides its form. x64_nativa_etapa2 and x64_nativa_etapa1 stand outside
 * that chain and end in the same error for a number they don't take. A value occupies two stack
 * words, the tag pushed first and the payload on top, and is popped into rdx and rax. Labels made
 * here carry the instruction index, which keeps the names of different calls apart.
 */
#include "zovezodid/x64/nativas.h"

#include <string>

#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valor.h"
#include "zovezodid/x64/valores.h"

namespace zovezodid {

using namespace x64;
using namespace valores;

namespace {

// Type names by tag.
const char* const kNombresTipo[] = {"nulo", "booleano", "entero", "cadena", "arreglo", "real", "mapa"};

[[noreturn]] void no_soportada(int64_t a) { fallar_backend("primitiva no soportada: " + std::to_string(a)); }

void push_nulo(BufferCodigo& buffer) { x64_push_constante(buffer, kNulo, 0); }

// pop rax; pop rdx; call rutina (value in rax/rdx); push nulo.
void imprimir(BufferCodigo& buffer, const char* rutina) {
  x64_pop_valor(buffer);
  x64_call(buffer, rutina);
  push_nulo(buffer);
}

// cmp edx,k; je prefijo+k for each tag, jmp fatal, then each answer as a
// cadena literal followed by jmp prefijo+"fin". The value is already popped.
void nombre_de_tipo(BufferCodigo& buffer, const std::string& prefijo, int tipos) {
  // prefijo has to be unique to the call: "tipo:12:" with four types binds "tipo:12:0" to
  // "tipo:12:3" and "tipo:12:fin". tipos may not exceed the entries of kNombresTipo, and a tag at
  // or above it reaches the jump to "fatal".
  Ensamblador a(buffer);
  for (int k = 0; k < tipos; ++k) {
    a.cmp(edx, k);
    a.jcc(Cc::e, prefijo + std::to_string(k));
  }
  a.jmp("fatal");
  for (int k = 0; k < tipos; ++k) {
    a.etiqueta(prefijo + std::to_string(k));
    x64_push_cadena(a.buffer(), kNombresTipo[k]);
    a.jmp(prefijo + "fin");
  }
  a.etiqueta(prefijo + "fin");
}

// Length of a cadena or an arreglo, and from stage 3 on of a mapa (half its
// cuenta).
void longitud(BufferCodigo& buffer, int64_t indice, bool con_mapa) {
  const auto n = static_cast<uint32_t>(indice);
  const Etiqueta contar = etiqueta_numerada(buffer, "long:", n);
  x64_pop_valor(buffer);
  Ensamblador a(buffer);
  if (con_mapa) {
    const Etiqueta normal = etiqueta_numerada(buffer, "long:", n, ":normal");
    const Etiqueta fin = etiqueta_numerada(buffer, "long:", n, ":fin");
    // Mapas are tested first because only their count is halved; the other two kinds share the
    // plain load below.
    a.cmp(edx, kMapa);
    a.jcc(Cc::ne, normal);
    a.mov(rax, qword[rax]);  // cuenta: two words per entry
    // A cuenta of 6 gives a length of 3.
    a.shr(rax, 1);
    // rax now holds a number, not a pointer, so the load at contar must be skipped.
    a.jmp(fin);
    a.etiqueta(normal);
    a.cmp(edx, kCadena);
    a.jcc(Cc::e, contar);
    a.cmp(edx, kArreglo);
    a.jcc(Cc::ne, "fatal");
    a.etiqueta(contar);
    a.mov(rax, qword[rax]);  // the length word
    a.etiqueta(fin);
  } else {
    // A mapa passes neither comparison here and ends at "fatal".
    a.cmp(edx, kCadena);
    a.jcc(Cc::e, contar);
    a.cmp(edx, kArreglo);
    a.jcc(Cc::ne, "fatal");
    a.etiqueta(contar);
    a.mov(rax, qword[rax]);
  }
  // Writing edx clears the upper half of rdx, so the whole tag word pushed next is well defined.
  a.mov(edx, kEntero);
  a.push(rdx);
  a.push(rax);
}

// Natives 2, 3, 7, 8, 9: the routine calls shared by stages 2 and 3.
bool llamada_de_cadenas(BufferCodigo& buffer, int64_t a) {
  // Returns false with nothing emitted, so the caller can still try its own cases.
  switch (a) {
    case 2: x64_llamar_runtime(buffer, "xh_append", 2); return true;
    case 3: x64_llamar_runtime(buffer, "xh_pop", 1); return true;
    case 7: x64_llamar_runtime(buffer, "xh_byte", 1); return true;
    case 8: x64_llamar_runtime(buffer, "xh_code", 1); return true;
    case 9: x64_llamar_runtime(buffer, "xh_slice", 3); return true;
    default: return false;
  }
}

}  // namespace

void nativa_linea_ruta(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace) {
  switch (a) {
    case 13: x64_llamar_runtime(buffer, "wsys_line", 0); return;
    case 21: x64_llamar_runtime(buffer, "wsys_path", 1); return;
    default: nativa_args_fallo(buffer, a, indice, enlace);
  }
}

void nativa_args_fallo(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace) {
  switch (a) {
    case 12: x64_llamar_runtime(buffer, "wsys_args", 0); return;
    case 14:
      // The module's own code reports the message; linked code ends silently.
      if (indice < enlace.primera_enlazada) {
        // With primera_enlazada at 100, index 99 gets this call and index 100 the jump.
        x64_call(buffer, "wsys_fail");
      } else {
        x64_jmp(buffer, "fatal");
      }
      return;
    default: nativa_xio(buffer, a, indice, enlace);
  }
}

void nativa_xio(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace) {
  switch (a) {
    case 10: x64_llamar_runtime(buffer, "xio_read", 1); return;
    case 11: x64_llamar_runtime(buffer, "xio_write", 2); return;
    default: x64_nativa_etapa5(buffer, a, indice, enlace);
  }
}

void x64_nativa_etapa5(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace) {
  switch (a) {
    case 5: x64_llamar_runtime(buffer, "xtext_text", 1); return;
    case 15: x64_llamar_runtime(buffer, "xtext_join", 2); return;
    // Taking 6 here hides the xreal_to_int form, which is reached only by entering at
    // x64_nativa_etapa4.
    case 6: x64_llamar_runtime(buffer, "xtext_int", 1); return;
    case 20: {
      const auto n = static_cast<uint32_t>(indice);
      const Etiqueta otro = etiqueta_numerada(buffer, "text:nat:", n, ":otro");
      const Etiqueta fin = etiqueta_numerada(buffer, "text:nat:", n, ":fin");
      Ensamblador e(buffer);
      // The tag is read in place, one word above the payload, so the argument is still on the
      // stack for whichever path runs.
      e.cmp(qword[rsp + 8], kCadena);  // a cadena argument?
      e.jcc(Cc::ne, otro);
      e.call("fn:" + std::to_string(enlace.funcion_realbits));
      // Drops the two words of the argument; rax keeps the result, and its tag is replaced next.
      e.add(rsp, 16);
      e.mov(edx, kReal);  // the entero bits become a real
      e.push(rdx);
      e.push(rax);
      e.jmp(fin);
      e.etiqueta(otro);
      // a is 20 here, so this emits the xreal_from_int call on the argument left untouched.
      x64_nativa_etapa4(e.buffer(), a, indice);
      e.etiqueta(fin);
      return;
    }
    default:
      // Matters when the chain is entered here or at nativa_xio, since nativa_args_fallo takes 14
      // itself. Below primera_enlazada, 14 falls through to x64_nativa_etapa3 and is reported as
      // unsupported.
      if (a == 14 && indice >= enlace.primera_enlazada) {
        x64_jmp(buffer, "fatal");
        return;
      }
      x64_nativa_etapa4(buffer, a, indice);
  }
}

void x64_nativa_etapa4(BufferCodigo& buffer, int64_t a, int64_t indice) {
  switch (a) {
    case 6: x64_llamar_runtime(buffer, "xreal_to_int", 1); return;
    case 20: x64_llamar_runtime(buffer, "xreal_from_int", 1); return;
    default: x64_nativa_etapa3(buffer, a, indice);
  }
}

void x64_nativa_etapa3(BufferCodigo& buffer, int64_t a, int64_t indice) {
  if (llamada_de_cadenas(buffer, a)) return;
  switch (a) {
    case 0: imprimir(buffer, "xh_print"); return;
    case 1: longitud(buffer, indice, true); return;
    case 4:
      // nombre_de_tipo compares edx, so the value must be popped first.
      x64_pop_valor(buffer);
      nombre_de_tipo(buffer, "tipo_heap:" + std::to_string(indice) + ":", 7);
      return;
    case 16: x64_llamar_runtime(buffer, "xm_new", 0); return;
    case 17: x64_llamar_runtime(buffer, "xm_contains", 2); return;
    case 18: x64_llamar_runtime(buffer, "xm_keys", 1); return;
    case 19: x64_llamar_runtime(buffer, "xm_remove", 2); return;
    default: no_soportada(a);
  }
}

void x64_nativa_etapa2(BufferCodigo& buffer, int64_t a, int64_t indice) {
  if (llamada_de_cadenas(buffer, a)) return;
  switch (a) {
    case 0: imprimir(buffer, "xh_print"); return;
    case 1: longitud(buffer, indice, false); return;
    case 4:
      x64_pop_valor(buffer);
      nombre_de_tipo(buffer, "tipo_heap:" + std::to_string(indice) + ":", 5);
      return;
    default: no_soportada(a);
  }
}

void x64_nativa_etapa1(BufferCodigo& buffer, int64_t a, int64_t indice) {
  // Popped once for all cases, which is why case 0 calls print directly: imprimir would pop a
  // second value.
  x64_pop_valor(buffer);
  switch (a) {
    case 0:
      x64_call(buffer, "print");
      push_nulo(buffer);
      return;
    case 1: {
      Ensamblador e(buffer);
      e.cmp(edx, kCadena);
      e.jcc(Cc::ne, "fatal");
      e.mov(rax, qword[rax]);  // the length word
      e.mov(edx, kEntero);
      e.push(rdx);
      e.push(rax);
      return;
    }
    // Only tags 0 to 3 get a name; an arreglo, tag 4, goes to "fatal".
    case 4: nombre_de_tipo(buffer, "tipo:" + std::to_string(indice) + ":", 4); return;
    default: no_soportada(a);
  }
}

}  // namespace zovezodid
