// An abandoned run as the operating-system layer sees it: what would take the
// run further is refused with the abandonment's code and does nothing, what a
// clean-up needs still works. The state lasts as long as the process, so each
// test runs in a child of its own, which writes what went wrong.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "servicios/abandono.h"
#include "servicios/codigos.h"
#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

int modo_de(const std::string& ruta) {
  struct stat st;
  return ::stat(ruta.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Writes the name of every check that failed, one a line, and ends the child.
class Informe {
 public:
  void exigir(bool cumplido, const char* que) {
    if (!cumplido) fallos_ += std::string(que) + "\n";
  }
  [[noreturn]] void terminar() {
    std::fputs(fallos_.c_str(), stderr);
    std::_Exit(0);
  }

 private:
  std::string fallos_;
};

}  // namespace

TEST(AbandonoDeathTest, RehusaLoQueAvanzaYHaceLoQueLimpia) {
  DirectorioTemporal d;
  escribir_archivo(d / "f", "datos");
  ::chmod((d / "f").c_str(), 0600);
  std::filesystem::create_directory(d / "vacio");
  escribir_archivo(d / "quitar", "x");
  EXPECT_EXIT(
      {
        Informe informe;
        SistemaLinux so;
        const int64_t abierto = so.w15b_abrir(d / "f", 0);
        // A child that waits for ever: only the watch of its wait ends it.
        const int64_t hijo =
            so.w17b_iniciar17(HIJO_PRUEBA, {"atiende", d / "pid", "0"}, {-1, -1, -1});
        informe.exigir(abierto >= 3 && hijo > 0, "preparar");
        abandonar(kInterrumpido);

        informe.exigir(so.w13_fs_22(d / "nuevo") == kInterrumpido, "w13_fs_22");
        informe.exigir(!std::filesystem::exists(d / "nuevo"), "w13_fs_22 crea");
        informe.exigir(so.w110n_permisos_ruta(d / "f", 0400) == kInterrumpido, "w110n");
        informe.exigir(modo_de(d / "f") == 0600, "w110n cambia");
        informe.exigir(so.w15b_abrir(d / "nuevo", 4) == kInterrumpido, "w15b_abrir");
        informe.exigir(!std::filesystem::exists(d / "nuevo"), "w15b_abrir crea");
        informe.exigir(so.w15c_leer(abierto, 5).codigo == kInterrumpido, "w15c_leer");
        informe.exigir(so.w15d_sincronizar(abierto) == kInterrumpido, "w15d_sincronizar");
        informe.exigir(
            so.w17b_iniciar17(HIJO_PRUEBA, {"salir", "0"}, {-1, -1, -1}) == kInterrumpido,
            "w17b_iniciar17");

        informe.exigir(so.w16d_sistema(0).valor == "Linux", "w16d_sistema");
        informe.exigir(so.w16c_cwd().ok() && so.w16a_monotonico() >= 0 && so.w17a_pid() > 0,
                       "cwd, reloj, pid");
        informe.exigir(so.w14b_estado(d / "f").ok(), "w14b_estado");
        informe.exigir(so.w14c_listar(d.ruta()).ok(), "w14c_listar");
        informe.exigir(so.w15c_escribir(2, "") == 0, "w15c_escribir");
        informe.exigir(so.w15b_cerrar(abierto) == 0, "w15b_cerrar");
        informe.exigir(so.w13_fs_23(d / "quitar") == 0, "w13_fs_23");
        informe.exigir(so.w13_fs_24(d / "vacio") == 0, "w13_fs_24");
        informe.exigir(so.w17b_esperar17(hijo) == 128 + SIGKILL, "w17b_esperar17");
        informe.terminar();
      },
      testing::ExitedWithCode(0), "^$");
}

// The first cause stays; a SIGINT while a program is in the foreground is
// that program's; further signals change nothing and end nothing.
TEST(AbandonoDeathTest, LaPrimeraCausaQuedaYLasSenalesNoTerminan) {
  EXPECT_EXIT(
      {
        Informe informe;
        vigilar_abandono();
        {
          ProgramaEnPrimerPlano primer_plano;
          ::raise(SIGINT);
          informe.exigir(codigo_abandono() == 0, "SIGINT en primer plano");
        }
        ::raise(SIGINT);
        informe.exigir(codigo_abandono() == kInterrumpido, "SIGINT");
        abandonar(kSinMemoria);
        for (int senal : {SIGTERM, SIGHUP, SIGINT}) ::raise(senal);
        informe.exigir(codigo_abandono() == kInterrumpido, "primera causa");
        informe.terminar();
      },
      testing::ExitedWithCode(0), "^$");
}
