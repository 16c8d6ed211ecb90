#include "zovezodid/x64/nativas.h"

#include <string>
#include <string_view>

#include "zovezodid/tabla_nativas.h"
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
void imprimir(BufferCodigo& buffer, std::string_view rutina) {
  x64_pop_valor(buffer);
  x64_call(buffer, rutina);
  push_nulo(buffer);
}

// cmp edx,k; je prefijo+k for each tag, jmp fatal, then each answer as a
// cadena literal followed by jmp prefijo+"fin". The value is already popped.
void nombre_de_tipo(BufferCodigo& buffer, const std::string& prefijo, int tipos) {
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
    a.cmp(edx, kMapa);
    a.jcc(Cc::ne, normal);
    a.mov(rax, qword[rax]);  // cuenta: two words per entry
    a.shr(rax, 1);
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
    a.cmp(edx, kCadena);
    a.jcc(Cc::e, contar);
    a.cmp(edx, kArreglo);
    a.jcc(Cc::ne, "fatal");
    a.etiqueta(contar);
    a.mov(rax, qword[rax]);
  }
  a.mov(edx, kEntero);
  a.push(rdx);
  a.push(rax);
}

// Length of a cadena, stage 1's only case. The value is already popped.
void longitud_de_cadena(BufferCodigo& buffer) {
  Ensamblador e(buffer);
  e.cmp(edx, kCadena);
  e.jcc(Cc::ne, "fatal");
  e.mov(rax, qword[rax]);  // the length word
  e.mov(edx, kEntero);
  e.push(rdx);
  e.push(rax);
}

// A cadena goes to the linked at_realbits and its entero bits become a real;
// any other value to the routine.
void real_de_texto(BufferCodigo& buffer, const FilaNativa& fila, int64_t indice, const EnlaceRealbits& enlace) {
  const auto n = static_cast<uint32_t>(indice);
  const Etiqueta otro = etiqueta_numerada(buffer, "text:nat:", n, ":otro");
  const Etiqueta fin = etiqueta_numerada(buffer, "text:nat:", n, ":fin");
  Ensamblador e(buffer);
  e.cmp(qword[rsp + 8], kCadena);  // a cadena argument?
  e.jcc(Cc::ne, otro);
  e.call("fn:" + std::to_string(enlace.funcion_realbits));
  e.add(rsp, 16);
  e.mov(edx, kReal);  // the entero bits become a real
  e.push(rdx);
  e.push(rax);
  e.jmp(fin);
  e.etiqueta(otro);
  x64_llamar_runtime(e.buffer(), fila.rutina, fila.aridad);
  e.etiqueta(fin);
}

// CALL_NATIVE a through the translator of stage `etapa`: the natives that
// stage or an earlier one takes, each in the form the latest of them gives
// it; every other native fails.
void nativa_en_etapa(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace, EtapaNativa etapa) {
  if (etapa == EtapaNativa::e1) x64_pop_valor(buffer);  // stage 1 pops before it looks
  if (a < 0 || a >= NUM_NATIVAS) no_soportada(a);
  const FilaNativa& fila = tabla_nativas[a];
  // From stage 5a on, the failure native of linked code ends silently.
  if (fila.forma == FormaNativa::fallo && etapa >= EtapaNativa::e5a && indice >= enlace.primera_enlazada) {
    x64_jmp(buffer, "fatal");
    return;
  }
  if (fila.etapa > etapa) no_soportada(a);
  if (etapa < EtapaNativa::e5a && !fila.anterior.empty()) {
    x64_llamar_runtime(buffer, fila.anterior, fila.aridad);
    return;
  }
  switch (fila.forma) {
    case FormaNativa::llamada: x64_llamar_runtime(buffer, fila.rutina, fila.aridad); return;
    case FormaNativa::fallo: x64_call(buffer, fila.rutina); return;
    case FormaNativa::real: real_de_texto(buffer, fila, indice, enlace); return;
    case FormaNativa::imprimir:
      if (etapa == EtapaNativa::e1) {
        x64_call(buffer, "print");
        push_nulo(buffer);
      } else {
        imprimir(buffer, fila.rutina);
      }
      return;
    case FormaNativa::longitud:
      if (etapa == EtapaNativa::e1) {
        longitud_de_cadena(buffer);
      } else {
        longitud(buffer, indice, etapa >= EtapaNativa::e3);
      }
      return;
    case FormaNativa::nombre_tipo:
      if (etapa == EtapaNativa::e1) {
        nombre_de_tipo(buffer, "tipo:" + std::to_string(indice) + ":", 4);
      } else {
        x64_pop_valor(buffer);
        nombre_de_tipo(buffer, "tipo_heap:" + std::to_string(indice) + ":", etapa == EtapaNativa::e2 ? 5 : 7);
      }
      return;
  }
}

}  // namespace

void nativa_linea_ruta(BufferCodigo& b, int64_t a, int64_t i, const EnlaceRealbits& e) {
  nativa_en_etapa(b, a, i, e, EtapaNativa::e5d);
}
void nativa_args_fallo(BufferCodigo& b, int64_t a, int64_t i, const EnlaceRealbits& e) {
  nativa_en_etapa(b, a, i, e, EtapaNativa::e5c);
}
void nativa_xio(BufferCodigo& b, int64_t a, int64_t i, const EnlaceRealbits& e) {
  nativa_en_etapa(b, a, i, e, EtapaNativa::e5b);
}
void x64_nativa_etapa5(BufferCodigo& b, int64_t a, int64_t i, const EnlaceRealbits& e) {
  nativa_en_etapa(b, a, i, e, EtapaNativa::e5a);
}
void x64_nativa_etapa4(BufferCodigo& b, int64_t a, int64_t i) { nativa_en_etapa(b, a, i, {}, EtapaNativa::e4); }
void x64_nativa_etapa3(BufferCodigo& b, int64_t a, int64_t i) { nativa_en_etapa(b, a, i, {}, EtapaNativa::e3); }
void x64_nativa_etapa2(BufferCodigo& b, int64_t a, int64_t i) { nativa_en_etapa(b, a, i, {}, EtapaNativa::e2); }
void x64_nativa_etapa1(BufferCodigo& b, int64_t a, int64_t i) { nativa_en_etapa(b, a, i, {}, EtapaNativa::e1); }

}  // namespace zovezodid
