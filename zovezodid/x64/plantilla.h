#pragma once

// Templates: fixed instruction sequences written by mnemonic and encoded at
// compile time by the typed layer's encoder (codificacion.h), with holes for
// what is known only when they are emitted.
//
//   using namespace x64::instrucciones;
//   static constexpr auto kCargar = plantilla(
//       mov(rax, qword[rbp + disp32]),   // value hole 0: a 32-bit displacement
//       mov(edx, imm32),                 // value hole 1: a 32-bit immediate
//       cmp(edx, 2), jcc(Cc::ne, L0),    // label 0: a rel32 fixup
//       etiqueta(L1),                    // label 1 bound here
//       push(rdx), push(rax));
//   kCargar.emitir(buffer, -16, 3, "fatal", fin);   // values, then labels
//
// Emitting copies the bytes, writes the values into their holes (their low
// bytes, as many as the hole is wide) and appends the code as x64_emitir,
// x64_rel32 and x64_etiqueta would, piece by piece: in one go where the
// buffer has room, through them otherwise. Nothing is encoded at run time,
// and emitir is inlined so that the template's layout folds into constants.
// Operands are those of the typed layer (registers, qword[...], plain
// integers for the shortest immediate, imm32(v) and disp32(d) for fixed
// widths); imm8 ... imm64 and disp32 alone are value holes, numbered in the
// order they appear; labels are L0 ... L6, a jump target (jmp(L0)), a
// rip-relative operand (lea(rax, rip + L0), call(qword[rip + L1])) or bound
// with etiqueta(Lk), each given (by number or by name) when emitting.
// Templates concatenate: plantilla(kOtra, push(rax)); corte() between two
// keeps the parts they have when emitted one after the other, and
// con_etiquetas(kOtra, L2) gives a template written apart other labels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/codificacion.h"
#include "zovezodid/x64/operandos.h"

namespace zovezodid::x64 {

namespace plantilla_detalle {

template <class T> struct hueco_disp : std::false_type {};
template <int N> struct hueco_disp<MemHueco<N>> : std::true_type {};
template <class T> struct hueco_imm : std::false_type {};
template <Tipo T> struct hueco_imm<AnchoInmediato<T>> : std::true_type {};

// The label of an operand, -1 if none.
template <class T> struct etiqueta { static constexpr int v = -1; };
template <int K> struct etiqueta<EtiquetaPlantilla<K>> { static constexpr int v = K; };
template <int K> struct etiqueta<DirRipPlantilla<K>> { static constexpr int v = K; };
template <int N, int K> struct etiqueta<MemRipPlantilla<N, K>> { static constexpr int v = K; };

constexpr int maximo(std::initializer_list<int> v) {
  int m = 0;
  for (int x : v) m = x > m ? x : m;
  return m;
}

}  // namespace plantilla_detalle

inline constexpr size_t kBytesPlantilla = 112;
inline constexpr size_t kUsosPlantilla = 20;

// A value hole of a template: where it lies and how many bytes it has.
struct HuecoPlantilla {
  uint8_t offset, ancho;
};
// What a template does at an offset besides laying bytes.
enum class TipoUso : uint8_t {
  rel32,  // a rel32 field to the label
  ligar,  // the label bound here
  corte,  // a part ends here (where the bytes before were emitted apart)
};
struct UsoPlantilla {
  uint8_t offset;
  uint8_t etiqueta;
  TipoUso tipo;
};

// The low bytes of v in a hole of that width.
[[gnu::always_inline]] inline void poner_hueco(char* p, uint8_t ancho, int64_t v) {
  switch (ancho) {
    case 8: escribir_le64(p, v); break;
    case 4: escribir_le32(p, v); break;
    case 2: p[1] = static_cast<char>(static_cast<uint64_t>(v) >> 8); [[fallthrough]];
    default: p[0] = static_cast<char>(v); break;
  }
}

// A template as emitir_por_partes reads it.
struct VistaPlantilla {
  const char* bytes;
  size_t n;
  const HuecoPlantilla* huecos;
  size_t n_huecos;
  const UsoPlantilla* usos;
  size_t n_usos;
};
// Appends a template's bytes, the holes filled with v, part by part through
// x64_emitir, x64_rel32 and x64_etiqueta, with the labels e: what emitir
// does in one go when the buffer has room.
void emitir_por_partes(BufferCodigo& buffer, const VistaPlantilla& plantilla, const int64_t* v, const Etiqueta* e);

// A template with NV value holes and NE labels.
template <int NV, int NE>
struct Plantilla {
  using Hueco = HuecoPlantilla;
  using Uso = UsoPlantilla;

  std::array<char, kBytesPlantilla> bytes{};
  uint8_t n = 0;
  std::array<Hueco, NV> valores{};
  std::array<Uso, kUsosPlantilla> usos{};
  uint8_t n_usos = 0;

  // The bytes, rel32 fields and holes zero.
  constexpr std::string_view texto() const { return std::string_view(bytes.data(), n); }

  // Appends the code: NV integers for the holes, then NE labels (Etiqueta or
  // name). The parts, references and labels are those of emitir_por_partes.
  template <class... A>
  [[gnu::always_inline]] void emitir(BufferCodigo& buffer, const A&... a) const {
    static_assert(sizeof...(A) == NV + NE, "a template takes a value per hole, then a label per label");
    std::array<int64_t, NV + 1> v{};
    std::array<Etiqueta, NE + 1> e{};
    [&]<size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
      (tomar<I>(buffer, v, e, a), ...);
    }(std::index_sequence_for<A...>{});
    if (buffer.partes.cabe(kBytesPlantilla) && (n_usos == 0 || buffer.parches.caben(kUsosPlantilla))) {
      en_sitio(buffer, v, e);
      return;
    }
    por_partes(buffer, v, e);
  }

 private:
  [[gnu::noinline, gnu::cold]] void por_partes(BufferCodigo& buffer, std::array<int64_t, NV + 1> v,
                                               std::array<Etiqueta, NE + 1> e) const {
    emitir_por_partes(buffer, VistaPlantilla{bytes.data(), n, valores.data(), NV, usos.data(), n_usos}, v.data(),
                      e.data());
  }
  // Writes the code straight into the room made: the bytes, the holes, each
  // label's number in its placeholder; then counts the parts and the
  // references, and binds the labels at their offsets. Inlined, the
  // template's layout folds into constants.
  [[gnu::always_inline]] void en_sitio(BufferCodigo& buffer, const std::array<int64_t, NV + 1>& v,
                                       const std::array<Etiqueta, NE + 1>& e) const {
    char* d = buffer.partes.final();
    const int64_t inicio = buffer.posicion;
    const size_t primera = buffer.partes.size();
    // A template whose length is not known here (one of a table) copies the
    // whole array, within the room checked.
    std::memcpy(d, bytes.data(), __builtin_constant_p(n) ? n : kBytesPlantilla);
    llenar(d, v);
    ListaParches::Serie serie = buffer.parches.empezar();
    size_t partes = 0, desde = 0;
    por_uso([&](size_t k) __attribute__((always_inline)) {
      parte_en_sitio(d, inicio, primera, serie, partes, desde, k, e.data());
    });
    if (desde < n) ++partes;
    if (serie.bytes > 0) buffer.parches.cerrar(serie);
    buffer.partes.avanzar(n, partes);
    buffer.posicion = inicio + n;
    por_uso([&](size_t k) __attribute__((always_inline)) { ligar_en_sitio(buffer, inicio, k, e.data()); });
  }
  // f(k) for each use k: one step each, unrolled, where the uses are known
  // (the steps past n_usos fold away); a loop for a template of a table
  // chosen at run time.
  template <class F>
  [[gnu::always_inline]] void por_uso(F&& f) const {
    if (__builtin_constant_p(n_usos)) {
      [&]<size_t... K>(std::index_sequence<K...>) __attribute__((always_inline)) {
        (f(K), ...);
      }(std::make_index_sequence<kUsosPlantilla>{});
    } else {
      for (size_t k = 0; k < n_usos; ++k) f(k);
    }
  }
  [[gnu::always_inline]] void parte_en_sitio(char* d, int64_t inicio, size_t primera, ListaParches::Serie& serie,
                                             size_t& partes, size_t& desde, size_t k, const Etiqueta* e) const {
    if (k >= n_usos) return;
    const Uso& u = usos[k];
    if (u.tipo != TipoUso::rel32) {
      if (u.offset > desde) ++partes;
      desde = u.offset;
      return;
    }
    std::memcpy(d + u.offset, &e[u.etiqueta].id, 4);
    // The bytes before the field are a part, the placeholder the next one.
    ListaParches::anotar(serie, primera + partes + 1, inicio + u.offset + 4);
    partes += 2;
    desde = u.offset + 4u;
  }
  [[gnu::always_inline]] void ligar_en_sitio(BufferCodigo& buffer, int64_t inicio, size_t k, const Etiqueta* e) const {
    if (k < n_usos && usos[k].tipo == TipoUso::ligar)
      x64_etiqueta_en(buffer, e[usos[k].etiqueta], inicio + usos[k].offset);
  }

  [[gnu::always_inline]] void llenar(char* d, const std::array<int64_t, NV + 1>& v) const {
    [&]<size_t... K>(std::index_sequence<K...>) __attribute__((always_inline)) {
      (poner_hueco(d + valores[K].offset, valores[K].ancho, v[K]), ...);
    }(std::make_index_sequence<NV>{});
  }
  template <size_t I, class T>
  [[gnu::always_inline]] static void tomar(BufferCodigo& buffer, std::array<int64_t, NV + 1>& v, std::array<Etiqueta, NE + 1>& e,
                    const T& x) {
    if constexpr (I < NV) {
      static_assert(std::is_integral_v<T>, "the values of the holes come first");
      v[I] = static_cast<int64_t>(x);
    } else if constexpr (std::is_same_v<T, Etiqueta>) {
      e[I - NV] = x;
    } else {
      static_assert(std::is_convertible_v<const T&, std::string_view>, "a label is an Etiqueta or a name");
      e[I - NV] = etiqueta_nombrada(buffer, x);
    }
  }
};

namespace plantilla_detalle {

template <int NV, int NE, int MV, int ME>
consteval Plantilla<NV + MV, (NE > ME ? NE : ME)> unir(const Plantilla<NV, NE>& a, const Plantilla<MV, ME>& b) {
  Plantilla<NV + MV, (NE > ME ? NE : ME)> r;
  if (a.n + b.n > kBytesPlantilla || a.n_usos + b.n_usos > kUsosPlantilla) throw "plantilla demasiado larga";
  for (size_t k = 0; k < a.n; ++k) r.bytes[k] = a.bytes[k];
  for (size_t k = 0; k < b.n; ++k) r.bytes[a.n + k] = b.bytes[k];
  r.n = static_cast<uint8_t>(a.n + b.n);
  for (size_t k = 0; k < NV; ++k) r.valores[k] = {a.valores[k].offset, a.valores[k].ancho};
  for (size_t k = 0; k < MV; ++k) {
    r.valores[NV + k] = {static_cast<uint8_t>(a.n + b.valores[k].offset), b.valores[k].ancho};
  }
  for (size_t k = 0; k < a.n_usos; ++k) r.usos[k] = a.usos[k];
  for (size_t k = 0; k < b.n_usos; ++k) {
    r.usos[a.n_usos + k] = {static_cast<uint8_t>(a.n + b.usos[k].offset), b.usos[k].etiqueta, b.usos[k].tipo};
  }
  r.n_usos = static_cast<uint8_t>(a.n_usos + b.n_usos);
  return r;
}

template <Mn mn, class... A>
consteval auto instruccion(Cc cc, const A&... a) {
  constexpr Candidatas c = buscar_formas(mn, {detalle::tipo_de<A>()...});
  static_assert(sizeof...(A) <= 3);
  static_assert(c.n > 0, "no form of this mnemonic takes these operands");
  static_assert(!((detalle::es_rip<A> || ...) && c.con_inmediato),
                "a rip-relative operand cannot be followed by an immediate");
  static_assert((!std::is_same_v<A, Local> && ...) && (!std::is_same_v<A, Corto> && ...) &&
                    (!std::is_same_v<A, DirRipLocal> && ...) && (!std::is_same_v<A, Etiqueta> && ...) &&
                    (!std::is_same_v<A, DirRip> && ...) && (!std::is_convertible_v<const A&, std::string_view> && ...),
                "a template names its labels L0 ... L6 and gets them when emitted");
  constexpr int nv = ((int{hueco_disp<A>::value} + int{hueco_imm<A>::value}) + ... + 0);
  constexpr int ne = maximo({etiqueta<A>::v + 1 ...});
  const Operando ops[] = {Operando{}, detalle::operando(a)...};
  const int k = elegir_forma(c, ops + 1);
  if (k < 0) throw "inmediato fuera de rango";
  const Codificada cod = codificar_forma(formas[static_cast<size_t>(k)], ops + 1, cc);
  Plantilla<nv, ne> p;
  for (size_t j = 0; j < cod.n; ++j) p.bytes[j] = cod.b[j];
  p.n = cod.n;
  // Holes in the order of the operands: a displacement comes before an
  // immediate in every form that has both.
  size_t h = 0;
  if ((hueco_disp<A>::value || ...)) {
    p.valores[h++] = {static_cast<uint8_t>(cod.disp), 4};
  }
  if ((hueco_imm<A>::value || ...)) {
    p.valores[h++] = {static_cast<uint8_t>(cod.imm), cod.n_imm};
  }
  if constexpr (ne > 0) {
    p.usos[p.n_usos++] = {static_cast<uint8_t>(cod.rel), static_cast<uint8_t>(ne - 1), TipoUso::rel32};
  }
  return p;
}

}  // namespace plantilla_detalle

// The template of the instructions and templates in order.
template <int NV, int NE>
consteval Plantilla<NV, NE> plantilla(const Plantilla<NV, NE>& p) {
  return p;
}
template <int NV, int NE, int MV, int ME, class... R>
consteval auto plantilla(const Plantilla<NV, NE>& a, const Plantilla<MV, ME>& b, const R&... resto) {
  return plantilla(plantilla_detalle::unir(a, b), resto...);
}

// The instructions of templates, by mnemonic as in the typed layer.
namespace instrucciones {

#define ZV_INSTR(nombre)                                      \
  template <class... A>                                       \
  consteval auto nombre(const A&... a) {                      \
    return plantilla_detalle::instruccion<Mn::nombre>(Cc::o, a...); \
  }
ZV_INSTR(add) ZV_INSTR(or_) ZV_INSTR(adc) ZV_INSTR(sbb) ZV_INSTR(and_) ZV_INSTR(sub)
ZV_INSTR(xor_) ZV_INSTR(cmp) ZV_INSTR(test) ZV_INSTR(mov) ZV_INSTR(movzx) ZV_INSTR(movsx)
ZV_INSTR(movsxd) ZV_INSTR(lea) ZV_INSTR(push) ZV_INSTR(pop) ZV_INSTR(xchg) ZV_INSTR(inc) ZV_INSTR(dec)
ZV_INSTR(neg) ZV_INSTR(not_) ZV_INSTR(shl) ZV_INSTR(shr) ZV_INSTR(sar) ZV_INSTR(imul)
ZV_INSTR(mul) ZV_INSTR(div) ZV_INSTR(idiv) ZV_INSTR(bsr) ZV_INSTR(bsf) ZV_INSTR(cqo) ZV_INSTR(cdq)
ZV_INSTR(jmp) ZV_INSTR(call) ZV_INSTR(ret) ZV_INSTR(int3) ZV_INSTR(ud2) ZV_INSTR(syscall) ZV_INSTR(rep_movsb) ZV_INSTR(rep_stosb)
ZV_INSTR(rep_movsq) ZV_INSTR(rep_stosq) ZV_INSTR(movq) ZV_INSTR(movsd) ZV_INSTR(addsd)
ZV_INSTR(subsd) ZV_INSTR(mulsd) ZV_INSTR(divsd) ZV_INSTR(sqrtsd) ZV_INSTR(ucomisd)
ZV_INSTR(comisd) ZV_INSTR(cvtsi2sd) ZV_INSTR(cvttsd2si) ZV_INSTR(cvtsd2si) ZV_INSTR(xorpd) ZV_INSTR(ldmxcsr)
#undef ZV_INSTR

template <class A>
consteval auto jcc(Cc cc, const A& destino) {
  return plantilla_detalle::instruccion<Mn::jcc>(cc, destino);
}
template <class A>
consteval auto setcc(Cc cc, const A& a) {
  return plantilla_detalle::instruccion<Mn::setcc>(cc, a);
}
template <class A, class B>
consteval auto cmovcc(Cc cc, const A& a, const B& b) {
  return plantilla_detalle::instruccion<Mn::cmovcc>(cc, a, b);
}

// Label K bound here.
template <int K>
consteval Plantilla<0, K + 1> etiqueta(EtiquetaPlantilla<K>) {
  Plantilla<0, K + 1> p;
  p.usos[p.n_usos++] = {0, static_cast<uint8_t>(K), TipoUso::ligar};
  return p;
}

// A part ends here: the bytes after it are appended as a part of their own,
// as when a template ends and another begins.
consteval Plantilla<0, 0> corte() {
  Plantilla<0, 0> p;
  p.usos[p.n_usos++] = {0, 0, TipoUso::corte};
  return p;
}

}  // namespace instrucciones

// The template with its labels renumbered, label k as the k-th given: a
// template written apart, with its own L0 ..., inside a larger one.
template <int NV, int NE, int... K>
consteval auto con_etiquetas(const Plantilla<NV, NE>& p, EtiquetaPlantilla<K>...) {
  static_assert(sizeof...(K) == NE, "a label for each label of the template");
  constexpr uint8_t nuevas[] = {static_cast<uint8_t>(K)...};
  Plantilla<NV, plantilla_detalle::maximo({K + 1 ...})> r;
  r.bytes = p.bytes;
  r.n = p.n;
  r.valores = p.valores;
  r.usos = p.usos;
  r.n_usos = p.n_usos;
  for (size_t k = 0; k < p.n_usos; ++k)
    if (r.usos[k].tipo != TipoUso::corte) r.usos[k].etiqueta = nuevas[r.usos[k].etiqueta];
  return r;
}

// The template of each condition: por_condicion([](Cc cc) consteval { ... }).
template <class F>
consteval auto por_condicion(F f) {
  std::array<decltype(f(Cc::o)), 16> t{};
  for (int k = 0; k < 16; ++k) t[static_cast<size_t>(k)] = f(static_cast<Cc>(k));
  return t;
}

}  // namespace zovezodid::x64
