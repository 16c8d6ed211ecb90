#pragma once

// The operands of the typed instruction layer (registers, memory, labels,
// immediates), as constant values, and the Operando each becomes for the
// encoder (codificacion.h). Both the run-time layer (ensamblador.h) and the
// compile-time templates (plantilla.h) take them.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/formas.h"
#include "zovezodid/x64/registro_etiquetas.h"

namespace zovezodid::x64 {

struct R64 { uint8_t n; };
struct R32 { uint8_t n; };
struct R16 { uint8_t n; };
struct R8 { uint8_t n; };
struct RCl : R8 {};
struct RAx : R64 {};  // rax, which some short forms name
struct Xmm { uint8_t n; };

inline constexpr RAx rax{{0}};
inline constexpr R64 rcx{1}, rdx{2}, rbx{3}, rsp{4}, rbp{5}, rsi{6}, rdi{7},
    r8{8}, r9{9}, r10{10}, r11{11}, r12{12}, r13{13}, r14{14}, r15{15};
inline constexpr R32 eax{0}, ecx{1}, edx{2}, ebx{3}, esp{4}, ebp{5}, esi{6}, edi{7},
    r8d{8}, r9d{9}, r10d{10}, r11d{11}, r12d{12}, r13d{13}, r14d{14}, r15d{15};
inline constexpr R16 ax{0}, cx{1}, dx{2}, bx{3}, sp{4}, bp{5}, si{6}, di{7},
    r8w{8}, r9w{9}, r10w{10}, r11w{11}, r12w{12}, r13w{13}, r14w{14}, r15w{15};
inline constexpr R8 al{0}, dl{2}, bl{3}, spl{4}, bpl{5}, sil{6}, dil{7},
    r8b{8}, r9b{9}, r10b{10}, r11b{11}, r12b{12}, r13b{13}, r14b{14}, r15b{15};
inline constexpr RCl cl{{1}};
inline constexpr Xmm xmm0{0}, xmm1{1}, xmm2{2}, xmm3{3}, xmm4{4}, xmm5{5}, xmm6{6}, xmm7{7},
    xmm8{8}, xmm9{9}, xmm10{10}, xmm11{11}, xmm12{12}, xmm13{13}, xmm14{14}, xmm15{15};

// [base + indice*escala + disp]; indice -1 when absent. The shortest
// displacement is encoded unless disp32 is set.
struct Dir {
  int8_t base = 0;
  int8_t indice = -1;
  uint8_t escala = 1;
  int32_t disp = 0;
  bool disp32 = false;
};

struct Indice {
  R64 reg;
  uint8_t escala;
};

constexpr int32_t desplazamiento(int64_t d) {
  if (d < INT32_MIN || d > INT32_MAX) fallar_backend("desplazamiento fuera de rango");
  return static_cast<int32_t>(d);
}

constexpr Dir dir_de(R64 base, int64_t disp) {
  Dir d;
  d.base = static_cast<int8_t>(base.n);
  d.disp = desplazamiento(disp);
  return d;
}
constexpr Dir operator+(R64 base, int64_t disp) { return dir_de(base, disp); }
constexpr Dir operator-(R64 base, int64_t disp) { return dir_de(base, -disp); }
constexpr Dir operator+(Dir d, int64_t disp) {
  d.disp = desplazamiento(int64_t{d.disp} + disp);
  return d;
}
constexpr Dir operator-(Dir d, int64_t disp) {
  d.disp = desplazamiento(int64_t{d.disp} - disp);
  return d;
}
constexpr Indice operator*(R64 reg, int escala) {
  if (escala != 1 && escala != 2 && escala != 4 && escala != 8) fallar_backend("escala invalida");
  if (reg.n == rsp.n) fallar_backend("rsp no puede ser indice");
  return Indice{reg, static_cast<uint8_t>(escala)};
}
constexpr Dir operator+(R64 base, Indice i) {
  Dir d = dir_de(base, 0);
  d.indice = static_cast<int8_t>(i.reg.n);
  d.escala = i.escala;
  return d;
}
constexpr Dir operator+(R64 base, R64 indice) { return base + indice * 1; }

// Fixed widths, for code whose bytes are pinned where the shortest form
// would differ: imm32(v) is always a 4-byte immediate (a plain integer takes
// the shortest form that holds it), base + disp32(d) always a 4-byte
// displacement. In a template (plantilla.h) imm32 or disp32 alone is a hole
// of that width, filled in when the template is emitted.
template <Tipo T>
struct Inmediato {
  int64_t valor;
};
template <Tipo T>
struct AnchoInmediato {
  constexpr Inmediato<T> operator()(int64_t v) const { return {v}; }
};
inline constexpr AnchoInmediato<Tipo::imm8> imm8{};
inline constexpr AnchoInmediato<Tipo::imm16> imm16{};
inline constexpr AnchoInmediato<Tipo::imm32> imm32{};
inline constexpr AnchoInmediato<Tipo::imm64> imm64{};

struct Disp32 {
  int64_t valor;
};
struct AnchoDisp32 {
  constexpr Disp32 operator()(int64_t d) const { return {d}; }
};
inline constexpr AnchoDisp32 disp32{};

constexpr Dir operator+(R64 base, Disp32 d) {
  Dir r = dir_de(base, d.valor);
  r.disp32 = true;
  return r;
}

constexpr Dir operator+(Dir r, Disp32 d) {
  r = r + d.valor;
  r.disp32 = true;
  return r;
}

// [base + disp32] with the displacement left open (templates).
struct DirHueco {
  R64 base;
};
constexpr DirHueco operator+(R64 base, AnchoDisp32) { return {base}; }

// [rip + label]: the label's position, reached with a rel32 that ends the
// instruction (so no immediate may follow it).
struct DirRip {
  std::string etiqueta;
};

inline DirRip etq(std::string_view etiqueta) { return DirRip{std::string(etiqueta)}; }

// Label K of a template, given when it is emitted (plantilla.h): a jump
// target (jcc(Cc::ne, L0)), rip + L1 for a rip-relative operand, or bound
// with etiqueta(L2).
template <int K>
struct EtiquetaPlantilla {};
inline constexpr EtiquetaPlantilla<0> L0{};
inline constexpr EtiquetaPlantilla<1> L1{};
inline constexpr EtiquetaPlantilla<2> L2{};
inline constexpr EtiquetaPlantilla<3> L3{};
inline constexpr EtiquetaPlantilla<4> L4{};
inline constexpr EtiquetaPlantilla<5> L5{};
inline constexpr EtiquetaPlantilla<6> L6{};

struct Rip {};
inline constexpr Rip rip{};
template <int K>
struct DirRipPlantilla {};
template <int K>
constexpr DirRipPlantilla<K> operator+(Rip, EtiquetaPlantilla<K>) {
  return {};
}

// Memory operands with their size.
template <int N>
struct Mem {
  Dir d;
};
template <int N>
struct MemRip {
  DirRip d;
};
template <int N>
struct MemHueco {
  DirHueco d;
};
template <int N, int K>
struct MemRipPlantilla {};
template <int N>
struct Ptr {
  constexpr Mem<N> operator[](Dir d) const { return Mem<N>{d}; }
  constexpr Mem<N> operator[](R64 base) const { return Mem<N>{dir_de(base, 0)}; }
  MemRip<N> operator[](DirRip d) const { return MemRip<N>{std::move(d)}; }
  constexpr MemHueco<N> operator[](DirHueco d) const { return MemHueco<N>{d}; }
  template <int K>
  constexpr MemRipPlantilla<N, K> operator[](DirRipPlantilla<K>) const {
    return {};
  }
};
inline constexpr Ptr<8> byte{};
inline constexpr Ptr<16> word{};
inline constexpr Ptr<32> dword{};
inline constexpr Ptr<64> qword{};

// A place inside the routine being written; made by Ensamblador::local.
struct Local {
  uint32_t id;
};

// A short jump's target: a local label within -128 to 127 bytes of the end
// of the jump, reached with a rel8 (jmp(corto(l)), jcc(Cc::ne, corto(l))).
struct Corto {
  Local destino;
};
constexpr Corto corto(Local l) { return {l}; }

// [rip + local label]: lea(rsi, rip + l) reaches a place inside the routine,
// such as its own data, with a rel32 that the layer fills in itself.
struct DirRipLocal {
  Local destino;
};
constexpr DirRipLocal operator+(Rip, Local l) { return {l}; }

// One operand with its kind, as the encoder sees it.
struct Operando {
  Tipo tipo = Tipo::nada;
  uint8_t reg = 0;
  Dir dir{};
  bool rip = false;
  std::string_view etiqueta;  // rel32 target or rip-relative label, by name
  bool numerada = false;      // rel32 target by number (`numero`)
  Etiqueta numero{};
  int64_t local = -1;         // rel32 to a local label
  int64_t imm = 0;
  bool ancho_fijo = false;    // imm8(v) ... imm64(v): no shorter form
};

namespace detalle {

template <class T> struct es_mem : std::false_type {};
template <int N> struct es_mem<Mem<N>> : std::true_type {};
template <int N> struct es_mem<MemHueco<N>> : std::true_type {};
template <class T> struct es_mem_rip : std::false_type {};
template <int N> struct es_mem_rip<MemRip<N>> : std::true_type {};
template <int N, int K> struct es_mem_rip<MemRipPlantilla<N, K>> : std::true_type {};
template <class T> struct tam_mem;
template <int N> struct tam_mem<Mem<N>> { static constexpr int v = N; };
template <int N> struct tam_mem<MemHueco<N>> { static constexpr int v = N; };
template <int N> struct tam_mem<MemRip<N>> { static constexpr int v = N; };
template <int N, int K> struct tam_mem<MemRipPlantilla<N, K>> { static constexpr int v = N; };
template <class T> struct es_inmediato_fijo : std::false_type { static constexpr Tipo v = Tipo::nada; };
template <Tipo T> struct es_inmediato_fijo<Inmediato<T>> : std::true_type { static constexpr Tipo v = T; };
template <Tipo T> struct es_inmediato_fijo<AnchoInmediato<T>> : std::true_type { static constexpr Tipo v = T; };
template <class T> struct es_etiqueta_plantilla : std::false_type {};
template <int K> struct es_etiqueta_plantilla<EtiquetaPlantilla<K>> : std::true_type {};
template <class T> struct es_dir_rip_plantilla : std::false_type {};
template <int K> struct es_dir_rip_plantilla<DirRipPlantilla<K>> : std::true_type {};

constexpr Tipo tipo_mem(int n) {
  return n == 8 ? Tipo::mem8 : n == 16 ? Tipo::mem16 : n == 32 ? Tipo::mem32 : Tipo::mem64;
}

template <class T>
constexpr Tipo tipo_de() {
  if constexpr (std::is_same_v<T, RCl>) return Tipo::reg_cl;
  else if constexpr (std::is_same_v<T, RAx>) return Tipo::reg_rax;
  else if constexpr (std::is_same_v<T, R8>) return Tipo::reg8;
  else if constexpr (std::is_same_v<T, R16>) return Tipo::reg16;
  else if constexpr (std::is_same_v<T, R32>) return Tipo::reg32;
  else if constexpr (std::is_same_v<T, R64>) return Tipo::reg64;
  else if constexpr (std::is_same_v<T, Xmm>) return Tipo::xmm;
  else if constexpr (es_mem<T>::value || es_mem_rip<T>::value) return tipo_mem(tam_mem<T>::v);
  else if constexpr (std::is_same_v<T, Dir> || std::is_same_v<T, DirRip> || std::is_same_v<T, DirRipLocal> ||
                     es_dir_rip_plantilla<T>::value)
    return Tipo::dir;
  else if constexpr (std::is_same_v<T, Corto>) return Tipo::rel8;
  else if constexpr (std::is_same_v<T, Local> || std::is_same_v<T, Etiqueta> || es_etiqueta_plantilla<T>::value)
    return Tipo::rel;
  else if constexpr (es_inmediato_fijo<T>::value) return es_inmediato_fijo<T>::v;
  else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) return Tipo::imm;
  else if constexpr (std::is_convertible_v<const T&, std::string_view>) return Tipo::rel;
  else return Tipo::nada;
}

// The holes of templates (plantilla.h): imm8 ... imm64 and disp32 alone, L0 ... L6.
template <class T> struct es_hueco : std::false_type {};
template <Tipo T> struct es_hueco<AnchoInmediato<T>> : std::true_type {};
template <int N> struct es_hueco<MemHueco<N>> : std::true_type {};
template <> struct es_hueco<DirHueco> : std::true_type {};
template <int K> struct es_hueco<EtiquetaPlantilla<K>> : std::true_type {};
template <int K> struct es_hueco<DirRipPlantilla<K>> : std::true_type {};
template <int N, int K> struct es_hueco<MemRipPlantilla<N, K>> : std::true_type {};

template <class T>
constexpr bool es_rip = es_mem_rip<T>::value || std::is_same_v<T, DirRip> || std::is_same_v<T, DirRipLocal> ||
                        es_dir_rip_plantilla<T>::value;

constexpr Operando de_tipo(Tipo t, uint8_t reg = 0) {
  Operando o;
  o.tipo = t;
  o.reg = reg;
  return o;
}
constexpr Operando operando(const R64& r) { return de_tipo(Tipo::reg64, r.n); }
constexpr Operando operando(const R32& r) { return de_tipo(Tipo::reg32, r.n); }
constexpr Operando operando(const R16& r) { return de_tipo(Tipo::reg16, r.n); }
constexpr Operando operando(const R8& r) { return de_tipo(Tipo::reg8, r.n); }
constexpr Operando operando(const RCl& r) { return de_tipo(Tipo::reg_cl, r.n); }
constexpr Operando operando(const RAx& r) { return de_tipo(Tipo::reg_rax, r.n); }
constexpr Operando operando(const Xmm& r) { return de_tipo(Tipo::xmm, r.n); }
template <int N>
constexpr Operando operando(const Mem<N>& m) {
  Operando o = de_tipo(tipo_mem(N));
  o.dir = m.d;
  return o;
}
template <int N>
constexpr Operando operando(const MemHueco<N>& m) {
  Operando o = de_tipo(tipo_mem(N));
  o.dir = dir_de(m.d.base, 0);
  o.dir.disp32 = true;
  return o;
}
template <int N>
Operando operando(const MemRip<N>& m) {
  Operando o = de_tipo(tipo_mem(N));
  o.rip = true;
  o.etiqueta = m.d.etiqueta;
  return o;
}
template <int N, int K>
constexpr Operando operando(const MemRipPlantilla<N, K>&) {
  Operando o = de_tipo(tipo_mem(N));
  o.rip = true;
  return o;
}
constexpr Operando operando(const Dir& d) {
  Operando o = de_tipo(Tipo::dir);
  o.dir = d;
  return o;
}
inline Operando operando(const DirRip& d) {
  Operando o = de_tipo(Tipo::dir);
  o.rip = true;
  o.etiqueta = d.etiqueta;
  return o;
}
constexpr Operando operando(const DirRipLocal& d) {
  Operando o = de_tipo(Tipo::dir);
  o.rip = true;
  o.local = d.destino.id;
  return o;
}
template <int K>
constexpr Operando operando(const DirRipPlantilla<K>&) {
  Operando o = de_tipo(Tipo::dir);
  o.rip = true;
  return o;
}
constexpr Operando operando(const Etiqueta& e) {
  Operando o = de_tipo(Tipo::rel);
  o.numerada = true;
  o.numero = e;
  return o;
}
template <int K>
constexpr Operando operando(const EtiquetaPlantilla<K>&) {
  return de_tipo(Tipo::rel);
}
constexpr Operando operando(const Local& l) {
  Operando o = de_tipo(Tipo::rel);
  o.local = l.id;
  return o;
}
constexpr Operando operando(const Corto& c) {
  Operando o = de_tipo(Tipo::rel8);
  o.local = c.destino.id;
  return o;
}
template <Tipo T>
constexpr Operando operando(const Inmediato<T>& i) {
  Operando o = de_tipo(T);
  o.imm = i.valor;
  o.ancho_fijo = true;
  return o;
}
template <Tipo T>
constexpr Operando operando(const AnchoInmediato<T>&) {
  return de_tipo(T);
}
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
constexpr Operando operando(const T& v) {
  Operando o = de_tipo(Tipo::imm);
  o.imm = static_cast<int64_t>(v);
  return o;
}
constexpr Operando operando(std::string_view etiqueta) {
  Operando o = de_tipo(Tipo::rel);
  o.etiqueta = etiqueta;
  return o;
}

}  // namespace detalle

}  // namespace zovezodid::x64
