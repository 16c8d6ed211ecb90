#pragma once

// Typed instruction layer over BufferCodigo, for writing runtime routines by
// mnemonic. Every instruction is one row of the form table (formas.h).
//
//   Ensamblador a(buffer);
//   Local fin = a.local();
//   a.etiqueta("xh_len");
//   a.mov(rax, qword[rsp + 8]);
//   a.cmp(dword[rsp + 16], 3);
//   a.jcc(Cc::ne, "fatal");
//   a.test(rax, rax);
//   a.jcc(Cc::e, fin);
//   a.call_iat("iat_write");
//   a.ligar(fin);
//   a.ret();
//   a.terminar();
//
// Global labels (routine entries, "fatal", "dato:k", iat_ symbols) go through
// the buffer's label table and rel32 fixups. Local labels (Local) name places
// inside a routine: they never enter the label table and are resolved by the
// layer itself. The layer keeps the code it has been given until terminar(),
// buffer() or its destruction, then appends it to the buffer in order.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/formas.h"

namespace zovezodid::x64 {

struct R64 { uint8_t n; };
struct R32 { uint8_t n; };
struct R16 { uint8_t n; };
struct R8 { uint8_t n; };
struct RCl : R8 {};
struct Xmm { uint8_t n; };

inline constexpr R64 rax{0}, rcx{1}, rdx{2}, rbx{3}, rsp{4}, rbp{5}, rsi{6}, rdi{7},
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

// [base + indice*escala + disp]; indice -1 when absent.
struct Dir {
  int8_t base = 0;
  int8_t indice = -1;
  uint8_t escala = 1;
  int32_t disp = 0;
};

struct Indice {
  R64 reg;
  uint8_t escala;
};

// [rip + label]: the label's position, reached with a rel32 that ends the
// instruction (so no immediate may follow it).
struct DirRip {
  std::string etiqueta;
};

inline DirRip etq(std::string_view etiqueta) { return DirRip{std::string(etiqueta)}; }

Dir dir_de(R64 base, int64_t disp);
Dir operator+(R64 base, int64_t disp);
Dir operator-(R64 base, int64_t disp);
Dir operator+(Dir d, int64_t disp);
Dir operator-(Dir d, int64_t disp);
Indice operator*(R64 reg, int escala);
Dir operator+(R64 base, Indice i);
Dir operator+(R64 base, R64 indice);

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
struct Ptr {
  Mem<N> operator[](Dir d) const { return Mem<N>{d}; }
  Mem<N> operator[](R64 base) const { return Mem<N>{dir_de(base, 0)}; }
  MemRip<N> operator[](DirRip d) const { return MemRip<N>{std::move(d)}; }
};
inline constexpr Ptr<8> byte{};
inline constexpr Ptr<16> word{};
inline constexpr Ptr<32> dword{};
inline constexpr Ptr<64> qword{};

// A place inside the routine being written; made by Ensamblador::local.
struct Local {
  uint32_t id;
};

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
};

// Whether the form's immediate, if it has one, holds the operand's value
// (below 64 bits a value may also be written unsigned: 0xFFFFFFFF is a
// 32-bit -1; immediates narrower than the operation are sign extended).
bool admite_operandos(const Forma& f, const Operando* ops);

namespace detalle {

template <class T> struct es_mem : std::false_type {};
template <int N> struct es_mem<Mem<N>> : std::true_type {};
template <class T> struct es_mem_rip : std::false_type {};
template <int N> struct es_mem_rip<MemRip<N>> : std::true_type {};
template <class T> struct tam_mem;
template <int N> struct tam_mem<Mem<N>> { static constexpr int v = N; };
template <int N> struct tam_mem<MemRip<N>> { static constexpr int v = N; };

constexpr Tipo tipo_mem(int n) {
  return n == 8 ? Tipo::mem8 : n == 16 ? Tipo::mem16 : n == 32 ? Tipo::mem32 : Tipo::mem64;
}

template <class T>
constexpr Tipo tipo_de() {
  if constexpr (std::is_same_v<T, RCl>) return Tipo::reg_cl;
  else if constexpr (std::is_same_v<T, R8>) return Tipo::reg8;
  else if constexpr (std::is_same_v<T, R16>) return Tipo::reg16;
  else if constexpr (std::is_same_v<T, R32>) return Tipo::reg32;
  else if constexpr (std::is_same_v<T, R64>) return Tipo::reg64;
  else if constexpr (std::is_same_v<T, Xmm>) return Tipo::xmm;
  else if constexpr (es_mem<T>::value || es_mem_rip<T>::value) return tipo_mem(tam_mem<T>::v);
  else if constexpr (std::is_same_v<T, Dir> || std::is_same_v<T, DirRip>) return Tipo::dir;
  else if constexpr (std::is_same_v<T, Local> || std::is_same_v<T, Etiqueta>) return Tipo::rel;
  else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) return Tipo::imm;
  else if constexpr (std::is_convertible_v<const T&, std::string_view>) return Tipo::rel;
  else return Tipo::nada;
}

template <class T>
constexpr bool es_rip = es_mem_rip<T>::value || std::is_same_v<T, DirRip>;

inline Operando de_tipo(Tipo t, uint8_t reg = 0) {
  Operando o;
  o.tipo = t;
  o.reg = reg;
  return o;
}
inline Operando operando(const R64& r) { return de_tipo(Tipo::reg64, r.n); }
inline Operando operando(const R32& r) { return de_tipo(Tipo::reg32, r.n); }
inline Operando operando(const R16& r) { return de_tipo(Tipo::reg16, r.n); }
inline Operando operando(const R8& r) { return de_tipo(Tipo::reg8, r.n); }
inline Operando operando(const RCl& r) { return de_tipo(Tipo::reg_cl, r.n); }
inline Operando operando(const Xmm& r) { return de_tipo(Tipo::xmm, r.n); }
template <int N>
Operando operando(const Mem<N>& m) {
  Operando o = de_tipo(tipo_mem(N));
  o.dir = m.d;
  return o;
}
template <int N>
Operando operando(const MemRip<N>& m) {
  Operando o = de_tipo(tipo_mem(N));
  o.rip = true;
  o.etiqueta = m.d.etiqueta;
  return o;
}
inline Operando operando(const Dir& d) {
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
inline Operando operando(const Etiqueta& e) {
  Operando o = de_tipo(Tipo::rel);
  o.numerada = true;
  o.numero = e;
  return o;
}
inline Operando operando(const Local& l) {
  Operando o = de_tipo(Tipo::rel);
  o.local = l.id;
  return o;
}
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
Operando operando(const T& v) {
  Operando o = de_tipo(Tipo::imm);
  o.imm = static_cast<int64_t>(v);
  return o;
}
inline Operando operando(std::string_view etiqueta) {
  Operando o = de_tipo(Tipo::rel);
  o.etiqueta = etiqueta;
  return o;
}

}  // namespace detalle

class Ensamblador {
 public:
  explicit Ensamblador(BufferCodigo& buffer) : buffer_(buffer) {}
  ~Ensamblador() { terminar(); }
  Ensamblador(const Ensamblador&) = delete;
  Ensamblador& operator=(const Ensamblador&) = delete;

  // Appends everything held so far to the buffer. Every local label that has
  // been jumped to must be bound by then.
  void terminar();
  // The buffer, with everything held so far appended: for templates and
  // encoders that write it directly between typed instructions. Jumps to
  // local labels bound later are still filled in.
  BufferCodigo& buffer();

  // Defines a global label (routine entry) here, by name or by number.
  void etiqueta(std::string_view nombre) { etiqueta(etiqueta_nombrada(buffer_, nombre)); }
  void etiqueta(Etiqueta e);
  Local local();
  // Binds a local label here; it may be bound before or after its jumps.
  void ligar(Local l);
  // Interns a data record (x64_dato) and returns its label.
  std::string dato(std::string_view bytes) { return x64_dato(buffer_, bytes); }
  // Raw bytes.
  void bytes(std::string_view b);

  // Position of the next byte, counted from the first code byte.
  int64_t posicion() const;

#define ZV_INSTR(nombre) \
  template <class... A>  \
  void nombre(const A&... a) { instr<Mn::nombre>(Cc::o, a...); }
  ZV_INSTR(add) ZV_INSTR(or_) ZV_INSTR(adc) ZV_INSTR(sbb) ZV_INSTR(and_) ZV_INSTR(sub)
  ZV_INSTR(xor_) ZV_INSTR(cmp) ZV_INSTR(test) ZV_INSTR(mov) ZV_INSTR(movzx) ZV_INSTR(movsx)
  ZV_INSTR(movsxd) ZV_INSTR(lea) ZV_INSTR(push) ZV_INSTR(pop) ZV_INSTR(inc) ZV_INSTR(dec)
  ZV_INSTR(neg) ZV_INSTR(not_) ZV_INSTR(shl) ZV_INSTR(shr) ZV_INSTR(sar) ZV_INSTR(imul)
  ZV_INSTR(mul) ZV_INSTR(div) ZV_INSTR(idiv) ZV_INSTR(bsr) ZV_INSTR(bsf) ZV_INSTR(cqo) ZV_INSTR(cdq)
  ZV_INSTR(jmp)
  ZV_INSTR(call) ZV_INSTR(ret) ZV_INSTR(int3) ZV_INSTR(rep_movsb) ZV_INSTR(rep_stosb)
  ZV_INSTR(rep_movsq) ZV_INSTR(rep_stosq) ZV_INSTR(movq) ZV_INSTR(movsd) ZV_INSTR(addsd)
  ZV_INSTR(subsd) ZV_INSTR(mulsd) ZV_INSTR(divsd) ZV_INSTR(sqrtsd) ZV_INSTR(ucomisd)
  ZV_INSTR(comisd) ZV_INSTR(cvtsi2sd) ZV_INSTR(cvttsd2si) ZV_INSTR(cvtsd2si) ZV_INSTR(xorpd) ZV_INSTR(ldmxcsr)
#undef ZV_INSTR

  template <class A>
  void jcc(Cc cc, const A& destino) { instr<Mn::jcc>(cc, destino); }
  template <class A>
  void setcc(Cc cc, const A& a) { instr<Mn::setcc>(cc, a); }
  template <class A, class B>
  void cmovcc(Cc cc, const A& a, const B& b) { instr<Mn::cmovcc>(cc, a, b); }

  // call qword [rip + iat]: a call through an import slot symbol.
  void call_iat(std::string_view iat) { call(qword[etq(iat)]); }

  // Appends the form number `indice` of the table with the given operands
  // (the arguments' kinds must be those of the form, immediates as Tipo::imm
  // or the form's own width).
  void forma(size_t indice, const Operando* ops, Cc cc = Cc::o);

 private:
  template <Mn mn, class... A>
  void instr(Cc cc, const A&... a) {
    constexpr Candidatas c = buscar_formas(mn, {detalle::tipo_de<std::decay_t<A>>()...});
    static_assert(sizeof...(A) <= 3);
    static_assert(c.n > 0, "no form of this mnemonic takes these operands");
    static_assert(!((detalle::es_rip<std::decay_t<A>> || ...) && c.con_inmediato),
                  "a rip-relative operand cannot be followed by an immediate");
    const Operando ops[] = {Operando{}, detalle::operando(a)...};
    elegir(c, ops + 1, cc);
  }
  void elegir(const Candidatas& c, const Operando* ops, Cc cc);
  void codificar(const Forma& f, const Operando* ops, Cc cc);
  void preparar();
  void salto(const Operando& destino);
  void inmediato(int64_t v, int bytes);

  struct Evento {
    size_t offset;
    bool es_etiqueta;  // else a rel32 to `etiqueta` whose field starts at offset
    Etiqueta etiqueta;
  };
  struct Pendiente {
    int64_t fin;     // position just past the rel32 field
    uint32_t local;
    size_t offset;   // of the field in pendiente_ while it is held here
    bool volcado;    // appended to the buffer (its field at fin - 4)
  };
  void volcar();

  BufferCodigo& buffer_;
  std::string pendiente_;
  int64_t base_ = 0;  // buffer position of pendiente_[0]
  std::vector<Evento> eventos_;
  std::vector<int64_t> locales_;  // position of each local label, -1 while unbound
  std::vector<Pendiente> refs_;   // jumps to local labels not yet bound
};

}  // namespace zovezodid::x64
