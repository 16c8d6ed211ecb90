// The encoder run at compile time (templates) and at run time (Ensamblador)
// gives the same bytes, and a template emits what the typed layer writes for
// the same instructions.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/zovezodid/x64/filas_codigo.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/x64/codificacion.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/plantilla.h"

using namespace zovezodid;
using namespace zovezodid::x64;

namespace {

// Operands of every kind, two sets: low registers with short or rip-relative
// addresses, and high registers with SIB and 32-bit displacements.
constexpr Operando muestra(Tipo t, int juego) {
  Operando o;
  o.tipo = t;
  switch (t) {
    case Tipo::reg8: case Tipo::reg16: case Tipo::reg32: case Tipo::reg64: case Tipo::xmm:
      o.reg = juego == 0 ? 2 : 13;
      break;
    case Tipo::reg_cl: o.reg = 1; break;
    case Tipo::reg_rax: o.reg = 0; break;
    case Tipo::mem8: case Tipo::mem16: case Tipo::mem32: case Tipo::mem64: case Tipo::dir:
      if (juego == 0) {
        o.dir = rbp + 8;
      } else {
        o.dir = r13 + r12 * 4 + disp32(-0x80);
      }
      break;
    case Tipo::imm8: o.imm = 3; break;
    case Tipo::imm16: o.imm = 0x1234; break;
    case Tipo::imm32: o.imm = -0x12345678; break;
    case Tipo::imm64: o.imm = 0x123456789ABCDEF0; break;
    case Tipo::rel: o.etiqueta = "L"; break;
    case Tipo::rel8: o.local = 0; break;  // the Ensamblador's first local, bound after the jump
    default: break;
  }
  return o;
}

constexpr std::array<Operando, 3> muestras(const Forma& f, int juego) {
  std::array<Operando, 3> ops{};
  for (size_t k = 0; k < 3; ++k) ops[k] = muestra(f.ops[k], juego);
  // A rip-relative operand cannot be followed by an immediate.
  bool inmediato = false;
  for (Tipo t : f.ops) inmediato = inmediato || es_inmediato(t);
  if (juego == 0 && !inmediato && (f.ops[0] >= Tipo::mem8 && f.ops[0] <= Tipo::dir)) {
    ops[0].rip = true;
    ops[0].etiqueta = "L";
  }
  return ops;
}

constexpr auto kCompiladas = [] {
  std::array<Codificada, 2 * num_formas> r{};
  for (size_t i = 0; i < num_formas; ++i) {
    for (int juego = 0; juego < 2; ++juego) {
      const auto ops = muestras(formas[i], juego);
      r[2 * i + static_cast<size_t>(juego)] = codificar_forma(formas[i], ops.data(), formas[i].cc ? Cc::le : Cc::o);
    }
  }
  return r;
}();

}  // namespace

TEST(Codificacion, CompiladaIgualQueEnsamblador) {
  for (size_t i = 0; i < num_formas; ++i) {
    for (int juego = 0; juego < 2; ++juego) {
      const auto ops = muestras(formas[i], juego);
      BufferCodigo b = nuevo_buffer_codigo_disperso();
      {
        Ensamblador a(b);
        const Local siguiente = a.local();
        a.forma(i, ops.data(), formas[i].cc ? Cc::le : Cc::o);
        a.ligar(siguiente);
      }
      const Codificada& c = kCompiladas[2 * i + static_cast<size_t>(juego)];
      EXPECT_EQ(prueba::hex(prueba::codigo(b)), prueba::hex(std::string_view(c.b.data(), c.n)))
          << "form " << i << " (" << formas[i].texto << "), set " << juego;
      // The rel32 field is where the layer put its fixup; a short jump's
      // rel8, to a local label, is the layer's own.
      const int64_t campo = b.parches.empty() ? -1 : parches_buffer(b).front().fin_campo - 4;
      EXPECT_EQ(campo, c.n_rel == 1 ? -1 : c.rel) << "form " << i;
      EXPECT_EQ(c.n_rel, c.rel < 0 ? 0 : formas[i].ops[0] == Tipo::rel8 ? 1 : 4) << "form " << i;
    }
  }
}

namespace {

using namespace x64::instrucciones;

constexpr auto kPrimera = plantilla(mov(rax, qword[rbp + disp32]), mov(edx, imm32), cmp(edx, 2),
                                    jcc(Cc::ne, L0), etiqueta(L1), lea(rax, rip + L1));
constexpr auto kEntera = plantilla(kPrimera, call(qword[rip + L0]), add(qword[r15 + disp32], imm32),
                                   mov(rcx, imm64), jmp(L2), push(rdx), etiqueta(L2));

}  // namespace

TEST(Plantilla, IgualQueElEnsamblador) {
  BufferCodigo esperado = nuevo_buffer_codigo_disperso();
  {
    Ensamblador a(esperado);
    a.mov(rax, qword[rbp + disp32(-32)]);
    a.mov(edx, imm32(7));
    a.cmp(edx, 2);
    a.jcc(Cc::ne, "fatal");
    a.etiqueta("aqui");
    a.lea(rax, etq("aqui"));
    a.call(qword[etq("fatal")]);
    a.add(qword[r15 + disp32(0x40)], imm32(-1));
    a.mov(rcx, imm64(INT64_MIN));
    a.jmp("fin");
    a.push(rdx);
    a.etiqueta("fin");
  }
  BufferCodigo obtenido = nuevo_buffer_codigo_disperso();
  kEntera.emitir(obtenido, -32, 7, 0x40, -1, INT64_MIN, "fatal", etiqueta_nombrada(obtenido, "aqui"), "fin");
  EXPECT_EQ(prueba::vista(obtenido), prueba::vista(esperado));
  EXPECT_EQ(obtenido.posicion, esperado.posicion);

  // The template's own bytes: holes and rel32 fields zero.
  EXPECT_EQ(prueba::hex(kPrimera.texto()),
            "48 8B 85 00 00 00 00 BA 00 00 00 00 83 FA 02 0F 85 00 00 00 00 48 8D 05 00 00 00 00");
  static_assert(kEntera.valores[2].offset == kPrimera.n + 9 && kEntera.valores[2].ancho == 4);
}

TEST(Plantilla, PorCondicion) {
  static constexpr auto kSet = por_condicion([](Cc cc) consteval { return plantilla(setcc(cc, al), jcc(cc, L0)); });
  for (int cc = 0; cc < 16; ++cc) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    kSet[static_cast<size_t>(cc)].emitir(b, "x");
    char esperado[32];
    std::snprintf(esperado, sizeof esperado, "0F %02X C0 0F %02X [x]", 0x90 + cc, 0x80 + cc);
    EXPECT_EQ(prueba::vista(b), esperado);
  }
}
