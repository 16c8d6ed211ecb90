#include "zovezodid/x64/aritmetica.h"

#include <string>
#include <string_view>

#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

using namespace std::string_view_literals;
using namespace valores;

namespace {

using namespace x64;
using namespace x64::instrucciones;

// The local label of a template at instruction ip.
Etiqueta local(BufferCodigo& buffer, FamiliaEtiquetas familia, int64_t ip) {
  return etiqueta_numerada(buffer, familia, static_cast<uint32_t>(ip));
}

// The fatal exit, every template's L0 on failure.
Etiqueta fatal(BufferCodigo& buffer) { return etiqueta_fija(buffer, nombre_fijo("fatal")); }

// Condition of the setcc of each comparison; GE for any other opcode.
Cc condicion(int64_t op) {
  switch (op) {
    case kOpIgual: return Cc::e;
    case kOpDistinto: return Cc::ne;
    case kOpMenor: return Cc::l;
    case kOpMenorIgual: return Cc::le;
    case kOpMayor: return Cc::g;
    default: return Cc::ge;
  }
}

// L0 = fatal throughout.
constexpr auto kExigir = piezas::tag_edx(kEntero, Cc::ne);
// Right operand in rax/rdx, left in rcx/r8, both enteros.
constexpr auto kDosEnteros = plantilla(pop(rax), pop(rdx), pop(rcx), pop(r8), kExigir, cmp(r8d, kEntero), jcc(Cc::ne, L0));
constexpr auto kEnteroResultado = piezas::empujar_con_tag(kEntero);
constexpr auto kBooleanoResultado = piezas::empujar_con_tag(kBooleano);

// rax = rcx op rax, or fatal on overflow; the shifts fail above 63.
constexpr auto kSuma = plantilla(kDosEnteros, add(rax, rcx), jcc(Cc::o, L0), kEnteroResultado);
constexpr auto kResta = plantilla(kDosEnteros, sub(rcx, rax), mov(rax, rcx), jcc(Cc::o, L0), kEnteroResultado);
constexpr auto kProducto = plantilla(kDosEnteros, imul(rax, rcx), jcc(Cc::o, L0), kEnteroResultado);
constexpr auto kYBits = plantilla(kDosEnteros, and_(rax, rcx), kEnteroResultado);
constexpr auto kOBits = plantilla(kDosEnteros, or_(rax, rcx), kEnteroResultado);
constexpr auto kOExclusivoBits = plantilla(kDosEnteros, xor_(rax, rcx), kEnteroResultado);
constexpr auto kDesplazar = plantilla(kDosEnteros, cmp(rax, 63), jcc(Cc::a, L0), xchg(rcx, rax));
constexpr auto kDesplazarIzquierda = plantilla(kDesplazar, shl(rax, cl), kEnteroResultado);
constexpr auto kDesplazarDerecha = plantilla(kDesplazar, shr(rax, cl), kEnteroResultado);

// Division of rcx by rax: fatal for a zero divisor and for INT64_MIN / -1;
// INT64_MIN % -1 is 0. L1 = the normal path, L2 = the end.
constexpr auto kDivisionEspecial = plantilla(kDosEnteros, test(rax, rax), jcc(Cc::e, L0), cmp(rax, -1), jcc(Cc::ne, L1),
                                             mov(r8, imm64(INT64_MIN)), cmp(rcx, r8), jcc(Cc::ne, L1));
constexpr auto kDividir = plantilla(etiqueta(L1), mov(rbx, rax), mov(rax, rcx), cqo(), idiv(rbx));
constexpr auto kCociente = plantilla(kDivisionEspecial, jmp(L0), kDividir, etiqueta(L2), kEnteroResultado);
constexpr auto kResto =
    plantilla(kDivisionEspecial, xor_(eax, eax), jmp(L2), kDividir, mov(rax, rdx), etiqueta(L2), kEnteroResultado);

// cmp qword [rsp+8],kReal; jne L0: the right operand is not real.
constexpr auto kTagDerechoReal = piezas::tag_cima(kReal, Cc::ne);

// The families of the non-real path and of the end of a real-aware template.
struct FamiliasReal {
  FamiliaEtiquetas otro, fin;
};
constexpr FamiliasReal kRealBinaria{familia_fija("real:bin:", ":otro"), familia_fija("real:bin:", ":fin")};

// The families of ADD's concatenation and of its end.
constexpr FamiliaEtiquetas kSumaCadena = familia_fija("suma:", ":cadena");
constexpr FamiliaEtiquetas kSumaFin = familia_fija("suma:", ":fin");

// The real path, with the parts of its pieces emitted one by one: a right
// operand that is not real goes to L0, the other path, bound after it; the
// operation in edi, the routine L2 on the two values, then on to the end L1.
constexpr auto kRutaReal = plantilla(kTagDerechoReal, corte(), mov(edi, imm32), corte(),
                                     con_etiquetas(piezas::llamar_runtime(), L2), corte(), jmp(L1), etiqueta(L0));

// ADD: a cadena on the right goes to L0, the concatenation (routine L3); the
// integer sum fails to L2; both end at L1. The parts of the pieces are
// emitted one by one.
constexpr auto kSumaOConcatenar =
    plantilla(piezas::tag_cima(kCadena, Cc::e), corte(), con_etiquetas(kSuma, L2), corte(), jmp(L1), etiqueta(L0),
              con_etiquetas(piezas::llamar_runtime(), L3), etiqueta(L1));

// The real-aware ADD in one template: the real path (L0 = the other path,
// L1 = the end, L2 = xreal_bin), then at L0 the sum or concatenation (L3 =
// cadena, L4 = its end, L5 = fatal, L6 = xh_concat), then L1.
constexpr auto kSumaReal = plantilla(kRutaReal, corte(), con_etiquetas(kSumaOConcatenar, L3, L4, L5, L6), etiqueta(L1));

void ruta_real(BufferCodigo& buffer, FamiliasReal familias, NombreFijo rutina, int64_t op, int64_t ip,
               void (*otro)(BufferCodigo&, int64_t, int64_t)) {
  const Etiqueta l_otro = local(buffer, familias.otro, ip);
  const Etiqueta l_fin = local(buffer, familias.fin, ip);
  kRutaReal.emitir(buffer, op, 2 * kTamValor, l_otro, l_fin, etiqueta_fija(buffer, rutina));
  otro(buffer, op, ip);
  x64_etiqueta(buffer, l_fin);
}

}  // namespace

void x64_exigir_entero(BufferCodigo& buffer) { kExigir.emitir(buffer, fatal(buffer)); }

void x64_setcc_booleano(BufferCodigo& buffer, int64_t cc) {
  static constexpr auto kSetcc = por_condicion(
      [](Cc c) consteval { return plantilla(setcc(c, al), movzx(eax, al), piezas::empujar_con_tag(kBooleano)); });
  if (cc < 0 || cc > 15) fallar_backend("condicion invalida");
  kSetcc[static_cast<size_t>(cc)].emitir(buffer);
}

void x64_aritmetica_entera(BufferCodigo& buffer, int64_t op, int64_t ip) {
  switch (op) {
    case kOpSuma: kSuma.emitir(buffer, fatal(buffer)); return;
    case kOpResta: kResta.emitir(buffer, fatal(buffer)); return;
    case kOpProducto: kProducto.emitir(buffer, fatal(buffer)); return;
    case kOpCociente:
      kCociente.emitir(buffer, fatal(buffer), local(buffer, familia_fija("div:", ":normal"), ip),
                       local(buffer, familia_fija("div:", ":fin"), ip));
      return;
    case kOpResto:
      kResto.emitir(buffer, fatal(buffer), local(buffer, familia_fija("div:", ":normal"), ip),
                    local(buffer, familia_fija("div:", ":fin"), ip));
      return;
    case kOpYBits: kYBits.emitir(buffer, fatal(buffer)); return;
    case kOpOBits: kOBits.emitir(buffer, fatal(buffer)); return;
    case kOpOExclusivoBits: kOExclusivoBits.emitir(buffer, fatal(buffer)); return;
    case kOpDesplazarIzquierda: kDesplazarIzquierda.emitir(buffer, fatal(buffer)); return;
    default: kDesplazarDerecha.emitir(buffer, fatal(buffer)); return;
  }
}

void x64_suma(BufferCodigo& buffer, int64_t op, int64_t ip) {
  if (op != kOpSuma) {
    x64_aritmetica_entera(buffer, op, ip);
    return;
  }
  const Etiqueta cadena = local(buffer, kSumaCadena, ip);
  const Etiqueta fin = local(buffer, kSumaFin, ip);
  const Etiqueta f = fatal(buffer);
  kSumaOConcatenar.emitir(buffer, 2 * kTamValor, cadena, fin, f, etiqueta_fija(buffer, nombre_fijo("xh_concat")));
}

void x64_aritmetica_real(BufferCodigo& buffer, int64_t op, int64_t ip) {
  if (op == kOpSuma) {
    kSumaReal.emitir(buffer, op, 2 * kTamValor, 2 * kTamValor, local(buffer, kRealBinaria.otro, ip),
                     local(buffer, kRealBinaria.fin, ip), etiqueta_fija(buffer, nombre_fijo("xreal_bin")),
                     local(buffer, kSumaCadena, ip), local(buffer, kSumaFin, ip), fatal(buffer),
                     etiqueta_fija(buffer, nombre_fijo("xh_concat")));
    return;
  }
  ruta_real(buffer, kRealBinaria, nombre_fijo("xreal_bin"), op, ip, x64_suma);
}

void x64_comparacion(BufferCodigo& buffer, int64_t op, int64_t ip) {
  // Equality of two different tags is false (rax = 0 for EQ, 1 for NE, then
  // to the result), ordering of them fatal. Cadenas compare through cmpstr,
  // other scalars directly; the flags give the boolean.
  static constexpr auto kTags = plantilla(pop(rax), pop(rdx), pop(rcx), pop(r8), cmp(edx, r8d));
  // L0 = same tags, L1 = result.
  static constexpr auto kTagsIgualdad = plantilla(kTags, jcc(Cc::e, L0), mov(rax, imm64), jmp(L1), etiqueta(L0));
  // L0 = fatal.
  static constexpr auto kTagsOrden = plantilla(kTags, jcc(Cc::ne, L0));
  // L0 = scalars, L1 = cmpstr, L2 = flags.
  static constexpr auto kCadenas = plantilla(piezas::tag_edx(kCadena, Cc::ne), call(L1), cmp(rax, 0), jmp(L2));
  // L0 = flags, L1 = result.
  static constexpr auto kResultado = por_condicion([](Cc c) consteval {
    return plantilla(etiqueta(L0), setcc(c, al), movzx(eax, al), etiqueta(L1), kBooleanoResultado);
  });
  const Etiqueta escalar = local(buffer, familia_fija("cmp:", ":escalar"), ip);
  const Etiqueta flags = local(buffer, familia_fija("cmp:", ":flags"), ip);
  const Etiqueta resultado = local(buffer, familia_fija("cmp:", ":resultado"), ip);
  const bool igualdad = op == kOpIgual || op == kOpDistinto;
  if (igualdad) {
    kTagsIgualdad.emitir(buffer, op == kOpDistinto ? 1 : 0, local(buffer, familia_fija("cmp:", ":mismo"), ip),
                         resultado);
  } else {
    kTagsOrden.emitir(buffer, fatal(buffer));
  }
  kCadenas.emitir(buffer, escalar, etiqueta_fija(buffer, nombre_fijo("cmpstr")), flags);
  x64_etiqueta(buffer, escalar);
  if (!igualdad) x64_exigir_entero(buffer);
  static constexpr auto kEscalares = plantilla(cmp(rcx, rax));
  kEscalares.emitir(buffer);
  kResultado[static_cast<size_t>(condicion(op))].emitir(buffer, flags, resultado);
}

void x64_comparacion_real(BufferCodigo& buffer, int64_t op, int64_t ip) {
  ruta_real(buffer, {familia_fija("real:cmp:", ":otro"), familia_fija("real:cmp:", ":fin")}, nombre_fijo("xreal_cmp"),
            op, ip, x64_comparacion);
}

void x64_negacion(BufferCodigo& buffer, int64_t op, int64_t ip) {
  const Etiqueta l_otro = local(buffer, familia_fija("real:neg:", ":otro"), ip);
  const Etiqueta l_fin = local(buffer, familia_fija("real:neg:", ":fin"), ip);
  if (op == kOpNegativo) {
    kTagDerechoReal.emitir(buffer, l_otro);
    x64_llamar_runtime(buffer, etiqueta_fija(buffer, nombre_fijo("xreal_neg")), 1);
    x64_jmp(buffer, l_fin);
    x64_etiqueta(buffer, l_otro);
  }
  x64_negacion_entera(buffer, op);
  if (op == kOpNegativo) x64_etiqueta(buffer, l_fin);
}

void x64_negacion_entera(BufferCodigo& buffer, int64_t op) {
  static constexpr auto kUno = plantilla(pop(rax), pop(rdx), kExigir);
  static constexpr auto kNegativo = plantilla(kUno, neg(rax), jcc(Cc::o, L0), push(rdx), push(rax));
  static constexpr auto kComplemento = plantilla(kUno, not_(rax), push(rdx), push(rax));
  (op == kOpNegativo ? kNegativo : kComplemento).emitir(buffer, fatal(buffer));
}

}  // namespace zovezodid
