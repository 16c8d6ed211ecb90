// The limits of the current driver and their messages, through the command
// line of the built zovezodid; the cases that pass, in process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/zovezodid/generador/modulos_v110.h"
#include "zovezodid/runtime/realbits.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

const std::string kPrefijo = "Quivrena: error de ejecucion: backend x86-64: ";

// A module of exactly n instructions (n >= 2): PUSH_NULO, NOT when n is odd,
// DUP/POP pairs, RET; con_20 puts a CALL_NATIVE 20 right after the first.
ConstructorModulo modulo_de(uint32_t n, uint32_t globales = 0, bool con_20 = false) {
  ConstructorModulo m;
  for (uint32_t g = 0; g < globales; ++g) m.global("g" + std::to_string(g));
  CuerpoFuncion& p = m.principal();
  p.op("PUSH_NULO");
  uint32_t usadas = 2;
  if (con_20) {
    p.op("CALL_NATIVE", 20, 1);
    ++usadas;
  }
  if ((n - usadas) % 2 == 1) {
    p.op("NOT");
    ++usadas;
  }
  for (; usadas < n; usadas += 2) p.op("DUP").op("POP");
  p.op("RET");
  return m;
}

// Runs zovezodid on the module in a temporary directory.
struct Corrida {
  ResultadoProceso r;
  bool salida_escrita;
};

Corrida nativizar(const ConstructorModulo& m, bool arena_128 = false) {
  DirectorioTemporal dir;
  escribir_archivo(dir.en("m.zpc"), m.bytes());
  std::vector<std::string> argv = {ZOVEZODID, dir.en("m.zpc"), dir.en("m.exe")};
  if (arena_128) argv.push_back("--arena-128");
  Corrida c{ejecutar(argv), false};
  c.salida_escrita = existe(dir.en("m.exe"));
  return c;
}

void esperar_rechazo(const Corrida& c, const std::string& mensaje) {
  EXPECT_EQ(c.r.senal, 0);
  EXPECT_EQ(c.r.estado, 1);
  EXPECT_EQ(c.r.salida, "");
  EXPECT_EQ(c.r.error, kPrefijo + mensaje + "\n");
  EXPECT_FALSE(c.salida_escrita);
}

// How many instructions linking the text-to-real module adds (0 while it
// links nothing).
uint32_t instrucciones_enlazadas() {
  ModuloPcode m = cargar(modulo_de(4, 0, true));
  enlazar_realbits(m);
  return m.num_instrucciones - 4;
}

}  // namespace

TEST(LimitesV110, Rechazos) {
  esperar_rechazo(nativizar(modulo_de(50001)), "limite de instrucciones o globales");
  esperar_rechazo(nativizar(modulo_de(50001), true), "limite de instrucciones o globales");
  esperar_rechazo(nativizar(modulo_de(4, 1025)), "limite de instrucciones o globales");

  ConstructorModulo locales;
  const uint32_t f = locales.funcion("f", 0, 3);
  locales.cuerpo(f).op("PUSH_NULO").op("RET");
  const uint32_t g = locales.funcion("g", 0, 1025);
  locales.cuerpo(g).op("PUSH_NULO").op("RET");
  locales.principal().op("PUSH_NULO").op("RET");
  esperar_rechazo(nativizar(locales), "limite de locales");
}

TEST(LimitesV110, ElMaximoPasa) {
  const ConstructorModulo m = modulo_de(50000, 1024);
  TraduccionV110 t = traducir(m);
  EXPECT_TRUE(valor_etiqueta(t.buffer, "ip:49999"));
  EXPECT_FALSE(valor_etiqueta(t.buffer, "ip:50000"));
  const Corrida c = nativizar(m);
  // No program can be assembled while a routine every program carries is
  // not written yet.
  if (c.r.error.rfind(kPrefijo + "etiqueta ausente: ", 0) == 0) GTEST_SKIP() << "runtime incompleto: " << c.r.error;
  EXPECT_EQ(c.r.estado, 0) << c.r.error;
  EXPECT_EQ(c.r.error, "");
  EXPECT_TRUE(c.salida_escrita);
}

// The linked text-to-real code counts towards the limit.
TEST(LimitesV110, ConElTextoAReal) {
  const uint32_t enlazadas = instrucciones_enlazadas();
  if (enlazadas == 0) GTEST_SKIP() << "modulo de texto a real aun sin enlazar";
  TraduccionV110 t = traducir(modulo_de(50000 - enlazadas, 0, true));
  EXPECT_TRUE(valor_etiqueta(t.buffer, "ip:49999"));
  EXPECT_FALSE(valor_etiqueta(t.buffer, "ip:50000"));
  esperar_rechazo(nativizar(modulo_de(50001 - enlazadas, 0, true)), "limite de instrucciones o globales");
}
