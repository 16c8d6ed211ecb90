/*
 * Checks a layer that stands between the caller and a real SistemaLinux and answers chosen calls
 * with a chosen code instead of passing them down. The tests set a rule on so_, call through it,
 * and then read the returned code, the call counts or the disk to tell whether the call got
 * through. Where the layer must have left the state below alone, the same descriptor is used again
 * through linux_. Rules, limits and counts live in so_, which the fixture builds anew for each
 * test.
 */
#include <gtest/gtest.h>

#include <string>

#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

class ConFallos : public testing::Test {
 protected:
  SistemaLinux linux_;
  SistemaConFallos so_{linux_};
  DirectorioTemporal dir_;
};

}  // namespace

TEST_F(ConFallos, SinReglasTodoPasaAlSistemaDeAbajo) {
  EXPECT_EQ(so_.w13_fs_22(dir_ / "d"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "d"));
  EXPECT_EQ(so_.w16d_sistema(0).valor, "Linux");
  EXPECT_EQ(so_.w17a_pid(), linux_.w17a_pid());
  // Calls that no rule touches are counted too.
  EXPECT_EQ(so_.llamadas(Operacion::w13_fs_22), 1);
  EXPECT_EQ(so_.llamadas(Operacion::w16d_sistema), 1);
}

TEST_F(ConFallos, FallaLaLlamadaElegidaYNoLlegaAlSistema) {
  // The last argument counts calls from here on: "a" is call 1 and passes, "b" is call 2 and gets
  // -13, "c" passes again because the rule is spent.
  so_.fallar(Operacion::w13_fs_22, -13, 2);
  EXPECT_EQ(so_.w13_fs_22(dir_ / "a"), 0);
  EXPECT_EQ(so_.w13_fs_22(dir_ / "b"), -13);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "b"));
  EXPECT_EQ(so_.w13_fs_22(dir_ / "c"), 0);
  EXPECT_EQ(so_.llamadas(Operacion::w13_fs_22), 3);
}

TEST_F(ConFallos, LasLlamadasSeCuentanDesdeLaRegla) {
  so_.w13_fs_22(dir_ / "a");
  so_.w13_fs_22(dir_ / "b");
  so_.fallar(Operacion::w13_fs_22, -5);  // the next one, the third
  EXPECT_EQ(so_.w13_fs_22(dir_ / "c"), -5);
  EXPECT_EQ(so_.w13_fs_22(dir_ / "d"), 0);
}

TEST_F(ConFallos, FallarDesdeYLaReglaMasNuevaGana) {
  // Call 1 passes; from call 2 on the answer is -5, except at call 3, where the newer rule gives
  // -13. The older rule then takes over again for calls 4 and 5.
  so_.fallar_desde(Operacion::w14b_estado, -5, 2);
  so_.fallar(Operacion::w14b_estado, -13, 3);
  EXPECT_TRUE(so_.w14b_estado(dir_.ruta()).ok());
  EXPECT_EQ(so_.w14b_estado(dir_.ruta()).codigo, -5);
  EXPECT_EQ(so_.w14b_estado(dir_.ruta()).codigo, -13);
  EXPECT_EQ(so_.w14b_estado(dir_.ruta()).codigo, -5);
  EXPECT_EQ(so_.w14b_estado(dir_.ruta()).codigo, -5);
  so_.quitar_fallos();
  EXPECT_TRUE(so_.w14b_estado(dir_.ruta()).ok());
  // Dropping the rules does not reset the counts: five calls before it and one after.
  EXPECT_EQ(so_.llamadas(Operacion::w14b_estado), 6);
}

TEST_F(ConFallos, CadaOperacionSePuedeHacerFallar) {
  escribir_archivo(dir_ / "f", "datos");
  // Opened below the layer and before any rule exists, so a real descriptor is there to be left
  // untouched by the failed calls.
  int64_t d = linux_.w15b_abrir(dir_ / "f", 2);
  // A different code for each operation, so that a rule applied to the wrong one shows up.
  for (size_t i = 0; i < kNumOperaciones; ++i) so_.fallar(static_cast<Operacion>(i), -1000 - i);
  auto codigo = [](Operacion op) { return -1000 - static_cast<int64_t>(op); };
  EXPECT_EQ(so_.w16d_sistema(0).codigo, codigo(Operacion::w16d_sistema));
  EXPECT_EQ(so_.w16c_cwd().codigo, codigo(Operacion::w16c_cwd));
  EXPECT_EQ(so_.w16a_monotonico(), codigo(Operacion::w16a_monotonico));
  EXPECT_EQ(so_.w13_fs_22(dir_ / "d"), codigo(Operacion::w13_fs_22));
  EXPECT_EQ(so_.w13_fs_23(dir_ / "f"), codigo(Operacion::w13_fs_23));
  EXPECT_EQ(so_.w13_fs_24(dir_.ruta()), codigo(Operacion::w13_fs_24));
  EXPECT_EQ(so_.w14b_estado(dir_ / "f").codigo, codigo(Operacion::w14b_estado));
  EXPECT_EQ(so_.w14c_listar(dir_.ruta()).codigo, codigo(Operacion::w14c_listar));
  EXPECT_EQ(so_.w110n_permisos_ruta(dir_ / "f", 0400), codigo(Operacion::w110n_permisos_ruta));
  EXPECT_EQ(so_.w15b_abrir(dir_ / "f", 0), codigo(Operacion::w15b_abrir));
  EXPECT_EQ(so_.w15b_cerrar(d), codigo(Operacion::w15b_cerrar));
  EXPECT_EQ(so_.w15c_leer(d, 10).codigo, codigo(Operacion::w15c_leer));
  EXPECT_EQ(so_.w15c_escribir(d, "x"), codigo(Operacion::w15c_escribir));
  EXPECT_EQ(so_.w15d_sincronizar(d), codigo(Operacion::w15d_sincronizar));
  EXPECT_EQ(so_.w17b_iniciar17("/bin/true", {}, {-1, -1, -1}), codigo(Operacion::w17b_iniciar17));
  EXPECT_EQ(so_.w17b_esperar17(1), codigo(Operacion::w17b_esperar17));

  // Nothing reached the system: the file, its mode and the descriptor are as they were.
  EXPECT_EQ(leer_archivo(dir_ / "f"), "datos");
  // umask returns the mask that was in force and sets 022 in its place. A former mask of 077 would
  // make the expected mode 0600.
  EXPECT_EQ(bits_de(dir_ / "f") & 0777, 0644u & ~static_cast<unsigned>(::umask(022)) & 0777);
  EXPECT_EQ(linux_.w15c_leer(d, 10).valor, "datos");
  // Succeeds only because the failed close above left the descriptor open.
  EXPECT_EQ(linux_.w15b_cerrar(d), 0);
}

TEST_F(ConFallos, EscriturasCortasYCuentasFalsas) {
  int64_t d = so_.w15b_abrir(dir_ / "f", 4);
  so_.limitar_escrituras(3);
  // Only "abc" reaches the file.
  EXPECT_EQ(so_.w15c_escribir(d, "abcdefgh"), 3);
  // A rule can also answer with a count, here 0 and then 99 for three bytes. "XYZ" is written
  // neither time, as the final contents show.
  so_.fallar(Operacion::w15c_escribir, 0);
  EXPECT_EQ(so_.w15c_escribir(d, "XYZ"), 0);
  so_.fallar(Operacion::w15c_escribir, 99);
  EXPECT_EQ(so_.w15c_escribir(d, "XYZ"), 99);
  // A limit of 0 means no limit, so the five remaining bytes go out in one call.
  so_.limitar_escrituras(0);
  EXPECT_EQ(so_.w15c_escribir(d, "defgh"), 5);
  so_.w15b_cerrar(d);
  EXPECT_EQ(leer_archivo(dir_ / "f"), "abcdefgh");
}

TEST_F(ConFallos, LecturasCortasYFinFalso) {
  escribir_archivo(dir_ / "f", "0123456789");
  int64_t d = so_.w15b_abrir(dir_ / "f", 0);
  so_.limitar_lecturas(4);
  EXPECT_EQ(so_.w15c_leer(d, 100).valor, "0123");
  // The limit is an upper bound: a request for 2 still gets 2.
  EXPECT_EQ(so_.w15c_leer(d, 2).valor, "45");
  // A rule of 0 looks like the end of the file, but the position stays at 6, so the next read
  // returns "6789".
  so_.fallar(Operacion::w15c_leer, 0);
  auto fin = so_.w15c_leer(d, 100);
  EXPECT_TRUE(fin.ok());
  EXPECT_EQ(fin.valor, "");
  EXPECT_EQ(so_.w15c_leer(d, 100).valor, "6789");
  so_.w15b_cerrar(d);
}

TEST_F(ConFallos, UnaEsperaFallidaDejaAlHijoRetenido) {
  int64_t pid = so_.w17b_iniciar17("/bin/sh", {"-c", "exit 5"}, {-1, -1, -1});
  ASSERT_GT(pid, 0);
  // The failing wait never reaches the system, so the child is not reaped and the second wait
  // still collects its exit status 5.
  so_.fallar(Operacion::w17b_esperar17, -10);
  EXPECT_EQ(so_.w17b_esperar17(pid), -10);
  EXPECT_EQ(so_.w17b_esperar17(pid), 5);
}

TEST_F(ConFallos, ElContratoSeSigueComprobando) {
  // The arguments are checked before the rules: an empty path or mode 5 ends the process with
  // status 1 and nothing on stderr, although the rule would have answered -5.
  so_.fallar_desde(Operacion::w15b_abrir, -5);
  EXPECT_EXIT(so_.w15b_abrir("", 0), testing::ExitedWithCode(1), "^$");
  EXPECT_EXIT(so_.w15b_abrir("/tmp/x", 5), testing::ExitedWithCode(1), "^$");
}

// A test layer can replace one answer and pass the rest on.
TEST_F(ConFallos, SePuedeDerivarParaCambiarUnaRespuesta) {
  class OtroSistema : public SistemaConFallos {
   public:
    using SistemaConFallos::SistemaConFallos;

   protected:
    // The public w16d_sistema ends up in this hook, so overriding it changes the answer without
    // touching the callers.
    Resultado<std::string> hacer_w16d_sistema(int64_t n) override {
      if (n == 0) return {.valor = "Darwin"};
      return SistemaConFallos::hacer_w16d_sistema(n);
    }
  };
  OtroSistema otro(linux_);
  EXPECT_EQ(otro.w16d_sistema(0).valor, "Darwin");
  EXPECT_EQ(otro.w16d_sistema(4).valor, linux_.w16d_sistema(4).valor);
}
