// Contracts of the stage value runtimes that no p-code program reaches: a
// stage row whose native 0 is hand-written code around one routine, run
// under wine64.

#include <gtest/gtest.h>

#include <string>

#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/etapas/modulos_etapas.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valores.h"

namespace zovezodid::prueba {
namespace {

using namespace x64;

constexpr int kAsignado = -32;  // asignado_desde_gc below gc_meta

// The value in rax printed as an entero, then nulo pushed as the native's
// result.
void imprimir_rax(Ensamblador& a) {
  a.mov(edx, 2);
  a.call("xh_print");
}

// asignado_desde_gc := constant, xg_gc, print asignado_desde_gc.
template <int32_t Asignado>
void colectar_con(BufferCodigo& b, int64_t, int64_t, const EnlaceRealbits&) {
  {
    Ensamblador a(b);
    a.mov(qword[r14 + kAsignado], Asignado);
    a.call("xg_gc");
    a.mov(rax, qword[r14 + kAsignado]);
    imprimir_rax(a);
  }
  x64_push_constante(b, 0, 0);
}

// An allocation of everything up to arena_fin, print 1, then one of 1 byte.
void agotar_arena(BufferCodigo& b, int64_t, int64_t, const EnlaceRealbits&) {
  {
    Ensamblador a(b);
    a.lea(rdi, etq("arena_fin"));
    a.sub(rdi, r12);
    a.call("xh_alloc");
    a.mov(eax, 1);
    imprimir_rax(a);
    a.mov(edi, 1);
    a.call("xh_alloc");
    a.mov(eax, 2);
    imprimir_rax(a);
  }
  x64_push_constante(b, 0, 0);
}

wine::ResultadoWine correr(const char* base, TraductorNativas nativa) {
  EtapaDriver e = fila_etapa(base);
  e.nativa = nativa;
  ModuloPcode m = modulo_etapa(programa("", " CALL_NATIVE 16 0\n POP\n"));
  return wine::ejecutar_imagen_en_wine(generar_etapa(e, m));
}

TEST(RuntimesEtapasWine, UmbralDelColector) {
  for (const char* e : {"etapa3", "etapa4", "etapa5d"}) {
    SCOPED_TRACE(e);
    const wine::ResultadoWine debajo = correr(e, colectar_con<0x3FFFF>);
    EXPECT_EQ(debajo.salida, "262143\n");
    EXPECT_EQ(debajo.estado, 0);
    const wine::ResultadoWine en_umbral = correr(e, colectar_con<0x40000>);
    EXPECT_EQ(en_umbral.salida, "0\n");
    EXPECT_EQ(en_umbral.estado, 0);
  }
}

TEST(RuntimesEtapasWine, LaArenaDeLaEtapa2HastaSuFin) {
  const wine::ResultadoWine r = correr("etapa2", agotar_arena);
  EXPECT_EQ(r.salida, "1\n");
  EXPECT_EQ(r.errores, "");
  EXPECT_EQ(r.estado, 1);
}

}  // namespace
}  // namespace zovezodid::prueba
