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
// layer itself, also as short jumps (jmp(corto(l))) and rip-relative
// addresses (lea(rsi, rip + l)). The layer keeps the code it has been given until terminar(),
// buffer() or its destruction, then appends it to the buffer in order.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/codificacion.h"
#include "zovezodid/x64/formas.h"
#include "zovezodid/x64/operandos.h"

namespace zovezodid::x64 {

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
  // local labels bound later are still filled in, but for short jumps, whose
  // labels must be bound by then.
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
  ZV_INSTR(movsxd) ZV_INSTR(lea) ZV_INSTR(push) ZV_INSTR(pop) ZV_INSTR(xchg) ZV_INSTR(inc) ZV_INSTR(dec)
  ZV_INSTR(neg) ZV_INSTR(not_) ZV_INSTR(shl) ZV_INSTR(shr) ZV_INSTR(sar) ZV_INSTR(imul)
  ZV_INSTR(mul) ZV_INSTR(div) ZV_INSTR(idiv) ZV_INSTR(bsr) ZV_INSTR(bsf) ZV_INSTR(cqo) ZV_INSTR(cdq)
  ZV_INSTR(jmp)
  ZV_INSTR(call) ZV_INSTR(ret) ZV_INSTR(int3) ZV_INSTR(ud2) ZV_INSTR(syscall) ZV_INSTR(rep_movsb) ZV_INSTR(rep_stosb)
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
    static_assert((!detalle::es_hueco<std::decay_t<A>>::value && ...),
                  "imm32, disp32 or a label Lk alone is a hole of templates, not an operand");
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
  void salto(const Operando& destino, uint8_t ancho);

  struct Evento {
    size_t offset;
    bool es_etiqueta;  // else a rel32 to `etiqueta` whose field starts at offset
    Etiqueta etiqueta;
  };
  struct Pendiente {
    int64_t fin;     // position just past the field
    uint32_t local;
    size_t offset;   // of the field in pendiente_ while it is held here
    bool volcado;    // appended to the buffer (its field at fin - 4)
    uint8_t ancho;   // 4, or 1 for a short jump, which is never appended pending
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
