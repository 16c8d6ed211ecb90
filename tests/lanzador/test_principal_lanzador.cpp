#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lanzador/principal.h"
#include "lanzador/textos.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_operativo.h"
#include "tests/comun/proceso.h"
#include "tests/lanzador/lanzar.h"
#include "tests/servicios/sistema_como_windows.h"

namespace {

using zovezodid::prueba::DirectorioTemporal;
using zovezodid::prueba::OpcionesProceso;
using zovezodid::prueba::ResultadoProceso;
using Lista = std::vector<std::string>;

const std::string kPrefijo = "Quivrena: error de ejecucion: CLI nativo candidato: ";
const std::string kNoUtf8 = "\xff";

using prueba_lanzador::lanzar;

void esperar_fallo(const ResultadoProceso& r, const std::string& linea, const std::string& caso) {
  EXPECT_EQ(r.estado, 1) << caso;
  EXPECT_EQ(r.salida, "") << caso;
  EXPECT_EQ(r.error, kPrefijo + linea + "\n") << caso;
}

void esperar_silencio(const ResultadoProceso& r, const std::string& caso) {
  EXPECT_EQ(r.estado, 1) << caso;
  EXPECT_EQ(r.salida, "") << caso;
  EXPECT_EQ(r.error, "") << caso;
}

TEST(Lanzador, AyudaYVersionSinEntorno) {
  const std::string ayuda =
      "Quivrena CLI nativo (candidato R6)\n"
      "Uso: quivrena-candidato [repl [--sin-prompt] | --ayuda | --version]\n"
      "quivrena-candidato [ejecutar] archivo.quir [argumentos...]\n"
      "quivrena-candidato compilar archivo.quir [salida.zpc]\n"
      "quivrena-candidato construir archivo.quir [salida]\n"
      "quivrena-candidato verificar archivo.quir|archivo.zpc\n"
      "REPL operativo con configuracion explicita. QUIVRENA_N3_BASE y QUIVRENA_N3_TRABAJO; "
      "para publicar, QUIVRENA_N3_PREFIJO y QUIVRENA_N3_PUBLICACION.\n";
  const std::string version = "Quivrena 1.9.56-candidata | CLI nativo R6\n";
  ASSERT_EQ(ayuda.size(), 467u);
  ASSERT_EQ(version.size(), 42u);
  // A value that is not UTF-8 would end the process when read: these prove
  // the environment is never looked at.
  const Lista envenenado = {"QUIVRENA_N3_BASE=" + kNoUtf8, "QUIVRENA_N3_PUBLICACION=" + kNoUtf8};
  for (const Lista& entorno : {Lista{}, envenenado}) {
    for (const char* opcion : {"--ayuda", "--help", "-h", "--version", "-v"}) {
      const bool es_version = std::string(opcion) == "--version" || std::string(opcion) == "-v";
      const auto r = lanzar({opcion}, entorno);
      EXPECT_EQ(r.estado, 0) << opcion;
      EXPECT_EQ(r.salida, es_version ? version : ayuda) << opcion;
      EXPECT_EQ(r.error, "") << opcion;
    }
  }
}

TEST(Lanzador, TextosDelPlan) {
  EXPECT_EQ(lanzador::texto_ayuda_plan(),
            "Quivrena CLI nativo (candidato)\n"
            "Uso: quivrena [repl [--sin-prompt] | --ayuda | --version]\n"
            "quivrena [ejecutar] archivo.quir [argumentos...]\n"
            "quivrena compilar archivo.quir [salida.zpc]\n"
            "quivrena construir archivo.quir [salida]\n"
            "quivrena verificar archivo.quir|archivo.zpc\n"
            "REPL: plan preparado; lanzador nativo pendiente.");
  EXPECT_EQ(lanzador::texto_ayuda_plan().size(), 316u);
  EXPECT_EQ(lanzador::texto_version().size(), 41u);
}

TEST(Lanzador, ErroresDeLineaDeOrdenesAntesDelEntorno) {
  const Lista envenenado = {"QUIVRENA_N3_BASE=" + kNoUtf8};
  const struct {
    Lista argumentos;
    const char* linea;
  } casos[] = {
      {{"--version", "x"}, "argumentos codigo=-22 argumentos inesperados"},
      {{"-h", ""}, "argumentos codigo=-22 argumentos inesperados"},
      {{"repl", "-v"}, "argumentos codigo=-22 opcion repl no reconocida"},
      {{"X.QUIR"}, "argumentos codigo=-22 comando desconocido"},
      {{"compilar"}, "argumentos codigo=-22 falta archivo de entrada"},
      {{"construir", "a.zpc"}, "argumentos codigo=-22 extension de entrada incorrecta"},
      {{"compilar", "a.quir", ""}, "argumentos codigo=-22 salida vacia"},
  };
  for (const auto& c : casos) esperar_fallo(lanzar(c.argumentos, envenenado), c.linea, c.linea);
}

TEST(Lanzador, ErroresDeConfiguracion) {
  DirectorioTemporal base, trabajo;
  ::chmod(trabajo.ruta().c_str(), 0700);
  const std::string b = "QUIVRENA_N3_BASE=" + base.ruta();
  const std::string t = "QUIVRENA_N3_TRABAJO=" + trabajo.ruta();
  const std::string p = "QUIVRENA_N3_PREFIJO=/tmp/";
  const std::string d = "QUIVRENA_N3_PUBLICACION=" + trabajo.ruta();
  const char* requeridos = "configuracion codigo=-22 raiz y trabajo requeridos";
  const char* no_admitido = "configuracion codigo=-22 raiz o trabajo no admitido";
  const char* incompleta = "configuracion codigo=-22 regla de publicacion incompleta";
  const char* no_admitida = "configuracion codigo=-22 regla de publicacion no admitida";
  const struct {
    Lista argumentos, entorno;
    const char* linea;
  } casos[] = {
      {{}, {}, requeridos},
      {{"repl"}, {b}, requeridos},
      {{"a.quir"}, {t}, requeridos},
      {{"a.quir"}, {t, p, d}, requeridos},
      {{"a.quir"}, {"quivrena_n3_base=/tmp", t}, requeridos},
      {{"a.quir"}, {"QUIVRENA_N3_BASE=", t}, no_admitido},
      {{"a.quir"}, {"QUIVRENA_N3_BASE=obra", t}, no_admitido},
      {{"a.quir"}, {b, "QUIVRENA_N3_TRABAJO=./t"}, no_admitido},
      {{"a.quir"}, {"QUIVRENA_N3_BASE=", t, p}, no_admitido},
      {{"a.quir"}, {b, t, "QUIVRENA_N3_PREFIJO="}, incompleta},
      {{"a.quir"}, {b, t, d}, incompleta},
      {{"compilar", "a.quir"}, {b, t, "QUIVRENA_N3_PREFIJO=pub", d}, no_admitida},
      {{"compilar", "a.quir"}, {b, t, p, "QUIVRENA_N3_PUBLICACION="}, no_admitida},
  };
  for (const auto& c : casos) {
    esperar_fallo(lanzar(c.argumentos, c.entorno), c.linea, c.linea);
    EXPECT_TRUE(trabajo.nombres().empty()) << c.linea;
  }
}

// A root of 3,779 bytes in directory form passes the main program's test,
// but the REPL source under it is one byte longer than a path may be.
TEST(Lanzador, RaizDemasiadoLargaParaLaFuenteDelRepl) {
  // An absolute path of that many bytes, in components of 100.
  const auto raiz_de = [](size_t largo) {
    std::string r;
    while (r.size() < largo)
      r += "/" + std::string(std::min<size_t>(99, largo - r.size() - 1), 'r');
    return r;
  };
  DirectorioTemporal trabajo;
  ::chmod(trabajo.ruta().c_str(), 0700);
  const Lista entorno = {"QUIVRENA_N3_BASE=" + raiz_de(3778),
                         "QUIVRENA_N3_TRABAJO=" + trabajo.ruta()};
  esperar_fallo(lanzar({"repl"}, entorno), "configuracion codigo=-22 control=-22 limpieza=0",
                "raiz larga");
  const Lista corta = {"QUIVRENA_N3_BASE=" + raiz_de(3777),
                       "QUIVRENA_N3_TRABAJO=" + trabajo.ruta()};
  // One byte shorter, the run gets as far as the missing tools.
  esperar_fallo(lanzar({"repl"}, corta), "preparar codigo=-2 control=-2 limpieza=0", "raiz corta");
  EXPECT_TRUE(trabajo.nombres().empty());
}

TEST(Lanzador, LeeLasCuatroVariablesAntesDeProbarlas) {
  // Unset base and trabajo would be reported, were the last variable not
  // read first: its value ends the process without a word.
  esperar_silencio(lanzar({"a.quir"}, {"QUIVRENA_N3_PUBLICACION=" + kNoUtf8}), "publicacion");
  esperar_silencio(lanzar({}, {"QUIVRENA_N3_PREFIJO=" + kNoUtf8}), "prefijo");
}

// Arguments are bytes on Linux; one that is not UTF-8 ends the launcher with
// status 1 and nothing written, as it does on Windows.
TEST(Lanzador, ArgumentoQueNoEsUtf8) {
  for (const Lista& argumentos : {Lista{kNoUtf8}, Lista{"--ayuda", kNoUtf8},
                                  Lista{"ejecutar", "a.quir", "\xc3"}, Lista{"a\xc0\xaf.quir"}})
    esperar_silencio(lanzar(argumentos, {}), argumentos.back());
}

TEST(Lanzador, MasDe32767Argumentos) {
  Lista argumentos(32767, "x");
  argumentos[0] = "-h";
  esperar_fallo(lanzar(argumentos, {}), "argumentos codigo=-22 argumentos inesperados", "32767");
  argumentos.push_back("x");
  esperar_silencio(lanzar(argumentos, {}), "32768");
}

// A failed write ends the launcher with status 1, also on a pipe whose
// reader is gone or in a file beyond the size limit: no signal ends it.
TEST(Lanzador, EscrituraFallidaDeAyudaOVersion) {
  DirectorioTemporal d;
  OpcionesProceso a_dev_full;
  a_dev_full.archivo_salida = "/dev/full";
  OpcionesProceso sin_lector;
  sin_lector.salida_sin_lector = true;
  OpcionesProceso sin_espacio;
  sin_espacio.archivo_salida = d.escribir("salida", "");
  sin_espacio.limite_archivo = 0;
  for (const OpcionesProceso& salida : {a_dev_full, sin_lector, sin_espacio}) {
    for (const char* opcion : {"--ayuda", "-v"}) {
      const auto r = lanzar({opcion}, {}, salida);
      EXPECT_EQ(r.senal, 0) << opcion;
      EXPECT_EQ(r.estado, 1) << opcion;
      EXPECT_EQ(r.error, "") << opcion;
    }
  }
}

// The same for the failure line on standard error.
TEST(Lanzador, LineaDeFalloQueNoSePuedeEscribir) {
  DirectorioTemporal d;
  OpcionesProceso sin_lector;
  sin_lector.error_sin_lector = true;
  OpcionesProceso sin_espacio;
  sin_espacio.archivo_error = d.escribir("error", "");
  sin_espacio.limite_archivo = 0;
  for (const OpcionesProceso& error : {sin_lector, sin_espacio}) {
    const auto r = lanzar({"comando"}, {}, error);
    EXPECT_EQ(r.senal, 0);
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.salida, "");
  }
}

TEST(LanzadorDeathTest, PlataformaNoSoportada) {
  const char* argv[] = {"quivrena-candidato", "--version"};
  EXPECT_EXIT(
      {
        servicios::SistemaConFallos fallos(servicios::sistema_activo());
        fallos.fallar(servicios::Operacion::w16d_sistema, -38, 2);
        servicios::SistemaEnUso uso(fallos);
        lanzador::principal_lanzador(2, argv);
      },
      ::testing::ExitedWithCode(1),
      "^Quivrena: error de ejecucion: CLI nativo candidato: plataforma codigo=-50 "
      "plataforma no soportada\n$");
}

// Under the Windows build the four variables follow the Windows path rules.
TEST(LanzadorDeathTest, VariablesConLasReglasDeWindows) {
  DirectorioTemporal unidad;
  const struct {
    const char *base, *trabajo, *prefijo, *publicacion, *linea;
  } casos[] = {
      {"/q", "C:/w", nullptr, nullptr, "raiz o trabajo no admitido"},
      {"C:\\q", "C:/w/con", nullptr, nullptr, "raiz o trabajo no admitido"},
      {"C:\\q", "C:/w", "C:/obra/", "/p", "regla de publicacion no admitida"},
      // Accepted: the run refuses the current directory, which is no
      // Windows path.
      {"C:\\q", "c:\\w", "c:\\obra", "C:/p", "control=-22 limpieza=0"},
  };
  const char* argv[] = {"quivrena-candidato", "a.quir"};
  for (const auto& c : casos) {
    EXPECT_EXIT(
        {
          SistemaComoWindows windows(servicios::sistema_activo(), unidad.ruta());
          servicios::SistemaEnUso uso(windows);
          ::clearenv();
          ::setenv("QUIVRENA_N3_BASE", c.base, 1);
          ::setenv("QUIVRENA_N3_TRABAJO", c.trabajo, 1);
          if (c.prefijo) ::setenv("QUIVRENA_N3_PREFIJO", c.prefijo, 1);
          if (c.publicacion) ::setenv("QUIVRENA_N3_PUBLICACION", c.publicacion, 1);
          lanzador::principal_lanzador(2, argv);
        },
        ::testing::ExitedWithCode(1),
        "^Quivrena: error de ejecucion: CLI nativo candidato: configuracion codigo=-22 " +
            std::string(c.linea) + "\n$")
        << c.linea;
  }
}

// Memory that runs out again once the reserve is spent ends the launcher
// with status 1 and nothing written: here while it copies its arguments,
// before anything was made.
TEST(LanzadorDeathTest, SinMemoria) {
  // The arguments alone take some megabytes once the launcher copies them.
  std::vector<std::string> textos(30000, std::string(100, 'x'));
  textos[0] = "a.quir";
  std::vector<const char*> argv = {"quivrena-candidato"};
  for (const auto& t : textos) argv.push_back(t.c_str());
  EXPECT_EXIT(
      {
        // One more megabyte than the process holds now.
        zovezodid::prueba::limitar_espacio(1 << 20);
        lanzador::principal_lanzador(static_cast<int>(argv.size()), argv.data());
      },
      ::testing::ExitedWithCode(1), "^$");
}

TEST(LanzadorDeathTest, LineaDeFallo) {
  EXPECT_EXIT(lanzador::fallar_cli("ejecutar", -2147483648LL * 4, "control=3 limpieza=0"),
              ::testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: CLI nativo candidato: ejecutar codigo=-8589934592 "
              "control=3 limpieza=0\n$");
}

}  // namespace
