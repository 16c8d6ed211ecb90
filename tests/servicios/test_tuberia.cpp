#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "servicios/catalogo.h"
#include "servicios/preparacion.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/tuberia.h"
#include "tests/comun/proceso.h"
#include "tests/herramientas/control_herramientas.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;
using zovezodid::prueba::nombres_en;
namespace fs = std::filesystem;

namespace {

const std::string kHijo = HIJO_PRUEBA;

// The runs of the stand-ins without the mode of their first argument.
std::vector<std::string> corridas(const prueba::ControlHerramientas& control) {
  std::vector<std::string> v;
  // Cuts at the last "|modo=", so the same text earlier in a line would be kept.
  for (auto l : control.traza()) v.push_back(l.substr(0, l.rfind("|modo=")));
  return v;
}

// A staged tool directory holding the stand-ins (the compiler's stand-in also
// acts as the nativizer), the stand-ins' control directory, and the work
// directory the pipeline is to create.
class TuberiaDeConstruccion : public testing::Test {
 protected:
  TuberiaDeConstruccion() {
    // Only the tool and control directories are made here. The work directory must not exist yet,
    // because the pipeline refuses one that does.
    fs::create_directory(t_);
    fs::create_directory(dir_ / "control");
    fs::copy_file(COMPILADOR_PRUEBA, t_ + "compilador.elf");
    fs::copy_file(VERIFICAR_PRUEBA, t_ + "verificar.elf");
    fs::copy_file(COMPILADOR_PRUEBA, t_ + "zovezodid.elf");
    fs::copy_file(COMPILADOR_PRUEBA, t_ + "zovezodid-arm.elf");
    escribir_archivo(fuente_, "modulo");
    herramientas_.error = "";
    herramientas_.plataforma = "linux-x86_64";
    herramientas_.extension = ".elf";
    copia_.ok = true;
    copia_.directorio = t_;
  }

  // An empty fuente selects the fixture's source, so an empty path cannot be tested through this
  // helper. A test that calls it again after the work directory was created must remove that
  // directory first, or the run stops at "directorio" with -17.
  ResultadoEtapa correr(std::string_view accion, const std::string& fuente = "",
                        const std::vector<std::string>& argumentos = {}) {
    return ejecutar_tuberia(herramientas_, copia_, accion, fuente.empty() ? fuente_ : fuente,
                            argumentos, w_, {-1, -1, -1});
  }


  DirectorioTemporal dir_;
  // These paths are built from dir_, so dir_ must stay declared before them. The directories end
  // in a slash because file names are appended directly.
  const std::string t_ = dir_ / "herramientas/";
  const std::string w_ = dir_ / "trabajo/";
  const std::string fuente_ = dir_ / "a.quir";
  prueba::ControlHerramientas control_{dir_ / "control"};
  Herramientas herramientas_;
  CopiaHerramientas copia_;
};

}  // namespace

TEST_F(TuberiaDeConstruccion, CadaAccionTerminada) {
  ResultadoEtapa r = correr("verificar");
  // fallo_etapa also serves for a finished verification: stage "completo", code 0 and the work
  // directory.
  EXPECT_EQ(r, fallo_etapa("completo", 0, w_));
  EXPECT_EQ(nombres_en(w_), (std::vector<std::string>{"compilar.log", "programa.zpc", "verificar.log"}));
  EXPECT_EQ(bits_de(dir_ / "trabajo"), 0700u);
  // The verifier is given the very file the compiler was told to write.
  EXPECT_EQ(corridas(control_),
            (std::vector<std::string>{"compilador.elf|" + fuente_ + "|" + w_ + "programa.zpc",
                                      "verificar.elf|" + w_ + "programa.zpc"}));
  EXPECT_EQ(leer_archivo(w_ + "compilar.log"), "compilado\n");
  fs::remove_all(w_);

  EXPECT_EQ(correr("compilar"), resultado_etapa("completo", 0, w_ + "programa.zpc", w_, std::nullopt));
  fs::remove_all(w_);

  EXPECT_EQ(correr("construir"), resultado_etapa("completo", 0, w_ + "programa.elf", w_, std::nullopt));
  EXPECT_EQ(bits_de(w_ + "programa.elf"), 0700u);
  EXPECT_EQ(leer_archivo(w_ + "programa.elf"), "modulo");
  EXPECT_EQ(corridas(control_).back(), "zovezodid.elf|" + w_ + "programa.zpc|" + w_ + "programa.elf");
  // Three logs, the module and the executable.
  EXPECT_EQ(nombres_en(w_).size(), 5u);
  fs::remove_all(w_);

  control_.ordenar("zovezodid.elf", "copiar " + kHijo);
  r = correr("ejecutar", "", {"salir", "3"});
  ASSERT_TRUE(r.proceso);
  // The program's own exit status becomes the code, under the stage "ejecutar". The pid cannot be
  // known beforehand, so it is taken from the result itself.
  EXPECT_EQ(r, resultado_etapa("ejecutar", 3, "", w_, resultado_proceso("terminado", r.proceso->pid, 3)));
}

TEST_F(TuberiaDeConstruccion, VerificarUnModuloDondeEsta) {
  std::string modulo = dir_ / "m.zpc";
  escribir_archivo(modulo, "zpc");
  EXPECT_EQ(correr("verificar", modulo), fallo_etapa("completo", 0, w_));
  // A source that is already a module skips the compiler: there is one log, and the module is
  // neither copied nor moved.
  EXPECT_EQ(nombres_en(w_), (std::vector<std::string>{"verificar.log"}));
  EXPECT_EQ(corridas(control_), (std::vector<std::string>{"verificar.elf|" + modulo}));
  fs::remove_all(w_);
  // A missing module meets the output check before the verifier starts.
  EXPECT_EQ(correr("verificar", dir_ / "falta.zpc"), fallo_etapa("verificar", -5, w_));
  // Still the one run from the first call, so the verifier did not start for the missing module.
  EXPECT_EQ(control_.traza().size(), 1u);
}

TEST_F(TuberiaDeConstruccion, EntradasRechazadasNoCreanNada) {
  Herramientas con_error = herramientas_;
  con_error.error = "raiz no admitida";
  CopiaHerramientas sin_copia = copia_;
  sin_copia.ok = false;
  // The directory is empty because a refusal at the entry comes before anything is created.
  const ResultadoEtapa rechazo = fallo_etapa("entrada", -22, "");
  EXPECT_EQ(ejecutar_tuberia(con_error, copia_, "compilar", fuente_, {}, w_, {-1, -1, -1}), rechazo);
  EXPECT_EQ(ejecutar_tuberia(herramientas_, sin_copia, "compilar", fuente_, {}, w_, {-1, -1, -1}), rechazo);
  EXPECT_EQ(ejecutar_tuberia(herramientas_, copia_, "compilar", std::nullopt, {}, w_, {-1, -1, -1}), rechazo);
  EXPECT_EQ(ejecutar_tuberia(herramientas_, copia_, "compilar", fuente_, {}, std::nullopt, {-1, -1, -1}), rechazo);
  EXPECT_EQ(ejecutar_tuberia(herramientas_, copia_, "compilar", fuente_, {}, "/", {-1, -1, -1}), rechazo);
  EXPECT_EQ(ejecutar_tuberia(herramientas_, copia_, "compilar", fuente_, {}, "trabajo", {-1, -1, -1}), rechazo);
  // Under the Windows rules a drive root is refused too.
  Herramientas de_windows = herramientas_;
  // The path rules follow the platform named in Herramientas, not the machine the test runs on.
  de_windows.plataforma = "windows-x86_64";
  de_windows.extension = ".exe";
  EXPECT_EQ(ejecutar_tuberia(de_windows, copia_, "compilar", fuente_, {}, "d:\\", {-1, -1, -1}), rechazo);
  // Action names must match exactly, including case.
  for (const char* accion : {"repl", "Compilar", ""}) EXPECT_EQ(correr(accion), rechazo) << accion;
  // The extension must be the very end of the name and in lower case. A .zpc module is only
  // accepted by "verificar".
  for (const char* fuente : {"/a.QUIR", "/a.quir.txt", "/a.zpc"})
    for (const char* accion : {"compilar", "construir", "ejecutar"})
      EXPECT_EQ(correr(accion, fuente), rechazo) << accion << " " << fuente;
  EXPECT_EQ(correr("verificar", "/a.ZPC"), rechazo);
  // The extension fits, but the path is 4101 characters long.
  EXPECT_EQ(correr("verificar", std::string(4096, 'a') + ".quir"), rechazo);
  // Checked once at the end, for all the refusals above together.
  EXPECT_FALSE(fs::exists(w_));
  EXPECT_TRUE(control_.traza().empty());
}

TEST_F(TuberiaDeConstruccion, DirectorioDeTrabajo) {
  fs::create_directory(w_);
  escribir_archivo(w_ + "previo", "x");
  // An existing directory is never taken over: the result names no directory, and the file already
  // there stays.
  EXPECT_EQ(correr("compilar"), fallo_etapa("directorio", -17, ""));
  EXPECT_EQ(nombres_en(w_), (std::vector<std::string>{"previo"}));
  EXPECT_TRUE(control_.traza().empty());
}

TEST_F(TuberiaDeConstruccion, FallosDeLasHerramientas) {
  // Each row gives one tool an order, runs an action and names the stage and code expected. A
  // missing or empty module is blamed on "verificar", which checks it before starting, so there is
  // no process record. The nativizer's missing output is blamed on its own stage, also without
  // one. A verifier that exits 0 with the wrong log gives -5 and keeps its record.
  struct Caso {
    const char* herramienta;
    const char* orden;
    const char* accion;
    const char* etapa;
    int64_t codigo;
    bool con_proceso;
  } casos[] = {
      {"compilador.elf", "salir 2", "compilar", "compilar", 2, true},
      {"compilador.elf", "nada", "compilar", "verificar", -5, false},
      {"compilador.elf", "vacio", "verificar", "verificar", -5, false},
      {"verificar.elf", "salir 1", "compilar", "verificar", 1, true},
      {"verificar.elf", "log p-code valido", "verificar", "verificar", -5, true},
      {"verificar.elf", "log p-code valido\\n\\n", "verificar", "verificar", -5, true},
      {"verificar.elf", "log p-code valido\\nsegunda\\n", "verificar", "verificar", -5, true},
      {"verificar.elf", "log P-CODE VALIDO\\n", "verificar", "verificar", -5, true},
      {"verificar.elf", "log  p-code valido\\n", "verificar", "verificar", -5, true},
      {"verificar.elf", "log p-code valido\\r", "verificar", "verificar", -5, true},
      {"verificar.elf", "log p-code valido\\n\\r\\n", "verificar", "verificar", -5, true},
      {"zovezodid.elf", "salir 255", "construir", "zovezodid", 255, true},
      {"zovezodid.elf", "nada", "ejecutar", "zovezodid", -5, false},
      {"zovezodid.elf", "vacio", "construir", "zovezodid", -5, false},
  };
  for (const auto& c : casos) {
    control_.ordenar(c.herramienta, c.orden);
    ResultadoEtapa r = correr(c.accion);
    EXPECT_EQ(r.etapa, c.etapa) << c.herramienta << " " << c.orden;
    EXPECT_EQ(r.codigo, c.codigo) << c.herramienta << " " << c.orden;
    EXPECT_EQ(r.artefacto, "");
    EXPECT_EQ(r.directorio, w_);
    EXPECT_EQ(r.proceso.has_value(), c.con_proceso) << c.herramienta << " " << c.orden;
    if (r.proceso) {
      EXPECT_EQ(r.proceso->etapa, "terminado");
      // A positive code is the tool's own exit status. A -5 comes from the pipeline's checks after
      // the tool exited 0, so the record says 0.
      EXPECT_EQ(r.proceso->codigo, c.codigo > 0 ? c.codigo : 0);
    }
    EXPECT_TRUE(fs::exists(w_ + "compilar.log")) << "the logs of the stages that began stay";
    // Cleared so that the order does not carry over into the next row.
    control_.ordenar(c.herramienta, "");
    fs::remove_all(w_);
  }
  // The verifier's two accepted logs.
  for (const char* log : {"log p-code valido\\n", "log p-code valido\\r\\n"}) {
    control_.ordenar("verificar.elf", log);
    EXPECT_EQ(correr("verificar"), fallo_etapa("completo", 0, w_)) << log;
    fs::remove_all(w_);
  }
  // A log of more than 64 bytes.
  control_.ordenar("verificar.elf", "log p-code valido\\n" + std::string(60, ' '));
  // The first line is valid, but 14 bytes and 60 spaces make 74, over the limit.
  EXPECT_EQ(correr("verificar").codigo, -5);
}

TEST_F(TuberiaDeConstruccion, UnaHerramientaQueNoSePuedeIniciar) {
  fs::remove(t_ + "verificar.elf");
  ResultadoEtapa r = correr("verificar");
  // No process exists, so the start's -2 stands in the record both as pid and as code. The log is
  // there because it is opened before the tool starts.
  EXPECT_EQ(r, resultado_etapa("verificar", -2, "", w_, resultado_proceso("iniciar", -2, -2)));
  EXPECT_TRUE(fs::exists(w_ + "verificar.log"));
}

TEST_F(TuberiaDeConstruccion, NativizadorDeArm64) {
  herramientas_.plataforma = "linux-arm64";
  EXPECT_EQ(correr("construir"), resultado_etapa("completo", 0, w_ + "programa.elf", w_, std::nullopt));
  // The 18 characters are the tool's name and the bar after it, which shows that the platform
  // chose the other nativizer.
  EXPECT_EQ(control_.traza().back().substr(0, 18), "zovezodid-arm.elf|");
}

TEST_F(TuberiaDeConstruccion, ArgumentosDelProgramaRechazadosTrasConstruirlo) {
  control_.ordenar("zovezodid.elf", "copiar " + kHijo);
  std::vector<std::string> args(65, "x");
  // 65 arguments are refused only when the program is about to start. The three tools have run by
  // then, and the record says "entrada" with pid 0.
  EXPECT_EQ(correr("ejecutar", "", args),
            resultado_etapa("ejecutar", -22, "", w_, resultado_proceso("entrada", 0, -22)));
  EXPECT_EQ(control_.traza().size(), 3u);
}

TEST_F(TuberiaDeConstruccion, FallosDelSistema) {
  // Built on the system active at this moment, before the next line puts it in use; the other way
  // round it would have itself underneath.
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // n picks which call of op fails. Opens in "construir" go compilar.log, verificar.log, the
  // verifier's log read back, zovezodid.log, so the last is number 4. Mode changes go to the work
  // directory first and to the executable second. The directory is named in the result only once
  // it has been created.
  struct Caso {
    const char* nombre;
    Operacion op;
    int64_t respuesta;
    int64_t n;
    ResultadoEtapa esperado;
    size_t corridas;  // stand-in runs
  } casos[] = {
      {"crear W", Operacion::w13_fs_22, -13, 1, fallo_etapa("directorio", -13, ""), 0},
      {"modo de W", Operacion::w110n_permisos_ruta, -1, 1, fallo_etapa("directorio", -1, w_), 0},
      {"crear compilar.log", Operacion::w15b_abrir, -28, 1, fallo_etapa("compilar", -28, w_), 0},
      {"crear verificar.log", Operacion::w15b_abrir, -24, 2, fallo_etapa("verificar", -24, w_), 1},
      {"crear zovezodid.log", Operacion::w15b_abrir, -24, 4, fallo_etapa("zovezodid", -24, w_), 2},
      {"modo de X", Operacion::w110n_permisos_ruta, -30, 2, fallo_etapa("permisos", -30, w_), 3},
      {"estado de P", Operacion::w14b_estado, -5, 1, fallo_etapa("verificar", -5, w_), 1},
  };
  for (const auto& c : casos) {
    // The trace grows over all rows, so only the difference belongs to this one.
    size_t antes = control_.traza().size();
    so.fallar(c.op, c.respuesta, c.n);
    EXPECT_EQ(correr("construir"), c.esperado) << c.nombre;
    EXPECT_EQ(control_.traza().size() - antes, c.corridas) << c.nombre;
    // The rules must go before the next row; one that was never reached would strike there.
    so.quitar_fallos();
    fs::remove_all(w_);
  }
}

TEST_F(TuberiaDeConstruccion, CierreDelLogYEsperaDeLaHerramienta) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The child's exit 0 meets a failing close: the close's code.
  so.fallar(Operacion::w15b_cerrar, -5);
  ResultadoEtapa r = correr("compilar");
  EXPECT_EQ(r.etapa, "compilar");
  EXPECT_EQ(r.codigo, -5);
  ASSERT_TRUE(r.proceso);
  EXPECT_EQ(r.proceso->etapa, "terminado");
  fs::remove_all(w_);
  // A child's own failure wins over the close.
  control_.ordenar("compilador.elf", "salir 4");
  so.fallar(Operacion::w15b_cerrar, -5);
  EXPECT_EQ(correr("compilar").codigo, 4);
  control_.ordenar("compilador.elf", "");
  fs::remove_all(w_);
  // A failed wait: the record says "esperar" and the pipeline stops.
  so.fallar(Operacion::w17b_esperar17, -10);
  r = correr("compilar");
  ASSERT_TRUE(r.proceso);
  EXPECT_EQ(r, resultado_etapa("compilar", -10, "", w_, resultado_proceso("esperar", r.proceso->pid, -10)));
  // The failed wait never reached the system, so the child still has to be collected. The rule
  // covered one call only, and this second wait passes.
  sistema_activo().w17b_esperar17(r.proceso->pid);
  fs::remove_all(w_);
  // A start that answers 0 is no exit status: -5.
  so.fallar(Operacion::w17b_iniciar17, 0);
  r = correr("compilar");
  // Zero must not pass for success: no tool ran, so the stage ends with -5 while the record keeps
  // the 0 it was given.
  EXPECT_EQ(r, resultado_etapa("compilar", -5, "", w_, resultado_proceso("iniciar", 0, 0)));
}

TEST(LogPcodeValido, LecturaYCierre) {
  DirectorioTemporal dir;
  escribir_archivo(dir / "log", "p-code valido\n");
  EXPECT_TRUE(log_pcode_valido(dir / "log"));
  EXPECT_FALSE(log_pcode_valido(dir / "falta"));
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The text is valid, yet a failing close alone is enough to reject the log.
  so.fallar(Operacion::w15b_cerrar, -5);
  EXPECT_FALSE(log_pcode_valido(dir / "log"));
  // The first read returns the whole line, and a second one is needed to see the end of the file.
  // An error there rejects the log although its text was already read.
  so.fallar(Operacion::w15c_leer, -5, 2);
  EXPECT_FALSE(log_pcode_valido(dir / "log"));
}

TEST(ArchivoNoVacio, SoloArchivosRegularesConBytes) {
  DirectorioTemporal dir;
  escribir_archivo(dir / "uno", "x");
  escribir_archivo(dir / "vacio", "");
  fs::create_directory(dir / "d");
  fs::create_symlink(dir / "uno", dir / "enlace");
  EXPECT_TRUE(archivo_no_vacio(dir / "uno"));
  // The link points to a file with bytes in it and is still refused, because links are not
  // followed.
  for (const char* n : {"vacio", "d", "enlace", "falta"}) EXPECT_FALSE(archivo_no_vacio(dir / n)) << n;
}
