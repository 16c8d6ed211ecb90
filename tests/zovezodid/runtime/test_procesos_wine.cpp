// Child processes, pipes and signals in real programs: a parent translated by
// zovezodid starts children (other translated programs and hand-written ones
// that exit with a chosen status) under wine64, several checks per program.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/wine/directorio_temporal.h"
#include "tests/zovezodid/generador/programa_e2e.h"
#include "tests/zovezodid/runtime/programa_a_mano.h"
#include "zovezodid/x64/ensamblador.h"

using namespace zovezodid::prueba;

namespace {

enum {
  kImprimir = 0, kArgumentos = 12, kLinea = 13, kDormir = 37, kPid = 42,
  kIniciar = 44, kEsperar = 45, kTuberia = 46, kSenal = 47, kCerrar = 30, kLeerDescriptor = 31,
};

// A cadena constant of the text form, every byte that is not plain ASCII
// written as \xHH.
std::string literal(std::string_view bytes) {
  std::string r = "\"";
  static const char* const kHex = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      r += static_cast<char>(c);
    } else {
      r += "\\x";
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r + "\"";
}

// The main function of a parent, built line by line. Local 0 keeps the last
// process id started.
class Padre {
 public:
  uint32_t cadena(std::string_view bytes) { return constante("cadena " + literal(bytes)); }
  uint32_t entero(int64_t x) { return constante("entero " + std::to_string(x)); }

  Padre& push(uint32_t k) { return op("PUSH_CONST " + std::to_string(k)); }
  Padre& op(const std::string& linea) {
    codigo_ += linea + "\n";
    return *this;
  }
  Padre& imprimir() { return op("CALL_NATIVE 0 1").op("POP"); }
  // The arreglo [-1, -1, -1].
  Padre& estandar() { return push(entero(-1)).push(entero(-1)).push(entero(-1)).op("NEW_ARRAY 3"); }

  // Native 44 with these arguments; the result stays on the stack.
  Padre& iniciar(std::string_view programa, const std::vector<std::string>& argumentos,
                 std::vector<int64_t> estandar = {-1, -1, -1}) {
    push(cadena(programa));
    for (const std::string& x : argumentos) push(cadena(x));
    op("NEW_ARRAY " + std::to_string(argumentos.size()));
    for (int64_t d : estandar) push(entero(d));
    op("NEW_ARRAY " + std::to_string(estandar.size()));
    return op("CALL_NATIVE 44 3");
  }
  // Starts, keeps the id in local 0 and drops it.
  Padre& iniciar_hijo(std::string_view programa, const std::vector<std::string>& argumentos,
                      std::vector<int64_t> estandar = {-1, -1, -1}) {
    return iniciar(programa, argumentos, std::move(estandar)).op("STORE_LOCAL 0").op("POP");
  }
  // Native 45 on local 0, result printed.
  Padre& esperar_hijo() { return op("LOAD_LOCAL 0").op("CALL_NATIVE 45 1").imprimir(); }
  // Native 47 on local 0, result printed.
  Padre& senal_hijo(int64_t senal) {
    return op("LOAD_LOCAL 0").push(entero(senal)).op("CALL_NATIVE 47 2").imprimir();
  }
  Padre& nativa(int n, std::initializer_list<int64_t> enteros) {
    for (int64_t x : enteros) push(entero(x));
    return op("CALL_NATIVE " + std::to_string(n) + " " + std::to_string(enteros.size()));
  }

  std::string texto() const { return constantes_ + "principal 2\n" + codigo_ + "PUSH_NULO\nRET\n"; }

 private:
  uint32_t constante(const std::string& linea) {
    auto hallada = std::find(lista_.begin(), lista_.end(), linea);
    if (hallada != lista_.end()) return static_cast<uint32_t>(hallada - lista_.begin());
    lista_.push_back(linea);
    constantes_ += linea + "\n";
    return static_cast<uint32_t>(lista_.size() - 1);
  }

  std::vector<std::string> lista_;
  std::string constantes_;
  std::string codigo_;
};

// Prints each of its arguments as "<argument>" on a line of its own.
constexpr std::string_view kEco = R"(
cadena "<"
cadena ">"
entero 0
entero 1
principal 2
  CALL_NATIVE 12 0
  STORE_LOCAL 0
  POP
  PUSH_CONST 2
  STORE_LOCAL 1
  POP
@bucle:
  LOAD_LOCAL 1
  LOAD_LOCAL 0
  CALL_NATIVE 1 1
  LT
  JMP_FALSO @fin
  PUSH_CONST 0
  LOAD_LOCAL 0
  LOAD_LOCAL 1
  INDEX
  ADD
  PUSH_CONST 1
  ADD
  CALL_NATIVE 0 1
  POP
  LOAD_LOCAL 1
  PUSH_CONST 3
  ADD
  STORE_LOCAL 1
  POP
  JMP @bucle
@fin:
  PUSH_NULO
  RET
)";

// Reads two lines of standard input and prints them behind "leido: ".
constexpr std::string_view kLector = R"(
cadena "leido: "
principal 0
  PUSH_CONST 0
  CALL_NATIVE 13 0
  ADD
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  CALL_NATIVE 13 0
  ADD
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";

// Sleeps for 30 seconds: long enough to be killed.
constexpr std::string_view kDormilon = R"(
entero 30000
principal 0
  PUSH_CONST 0
  CALL_NATIVE 37 1
  POP
  PUSH_NULO
  RET
)";

std::string imagen_de_texto(std::string_view texto) {
  const ResultadoPrograma r = traducir_zpc(modulo_de_texto(texto));
  EXPECT_TRUE(r.traducido()) << r.traduccion.error;
  return r.imagen;
}

// A program that ends at once through ExitProcess(codigo).
std::string imagen_salida(uint32_t codigo) {
  return imagen_a_mano([codigo](zovezodid::BufferCodigo& b) {
    zovezodid::x64::Ensamblador a(b);
    a.mov(zovezodid::x64::ecx, static_cast<int64_t>(codigo));
    a.jmp("win_exit");
  });
}

// A directory that holds the children every test may start.
class ProcesosWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new wine::DirectorioTemporal;
    dir_->escribir("eco.exe", imagen_de_texto(kEco));
    dir_->escribir("lector.exe", imagen_de_texto(kLector));
    dir_->escribir("dormilon.exe", imagen_de_texto(kDormilon));
    dir_->escribir("sale3.exe", imagen_salida(3));
    dir_->escribir("sale256.exe", imagen_salida(256));
    dir_->escribir("sale_menos1.exe", imagen_salida(0xFFFFFFFF));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static ResultadoPrograma ejecutar(const Padre& p, std::string entrada = {}) {
    OpcionesPrograma o;
    o.wine.directorio = dir_->ruta();
    o.entrada = std::move(entrada);
    return ejecutar_texto(p.texto(), o);
  }

  static wine::DirectorioTemporal* dir_;
};

wine::DirectorioTemporal* ProcesosWine::dir_ = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Starting and waiting.

TEST_F(ProcesosWine, LosArgumentosLleganTalCual) {
  const std::vector<std::string> argumentos = {
      "a",        "b c",       "",          "x\"y",      "a\\",         "a\\\\\"b", "a\\b",
      "\\\\srv\\x y\\", "tab\there", "\"",  "\\",        "\\\"\\",      "fin \\\\",
      "\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80",
  };
  std::string esperado;
  for (const std::string& x : argumentos) esperado += "<" + x + ">\n";
  Padre p;
  p.iniciar_hijo("eco.exe", argumentos).esperar_hijo();
  // No arguments at all, and only an empty one.
  p.iniciar_hijo("eco.exe", {}).esperar_hijo();
  p.iniciar_hijo("eco.exe", {""}).esperar_hijo();
  esperar_programa(ejecutar(p), esperado + "0\n0\n<>\n0\n");
}

TEST_F(ProcesosWine, SesentaYCuatroArgumentosYUnoDe4095Bytes) {
  std::vector<std::string> muchos;
  std::string esperado;
  for (int i = 0; i < 64; ++i) {
    muchos.push_back(std::to_string(i));
    esperado += "<" + std::to_string(i) + ">\n";
  }
  const std::string largo(4095, 'k');
  Padre p;
  p.iniciar_hijo("eco.exe", muchos).esperar_hijo();
  p.iniciar_hijo("eco.exe", {largo}).esperar_hijo();
  esperar_programa(ejecutar(p), esperado + "0\n<" + largo + ">\n0\n");
}

TEST_F(ProcesosWine, EstadoDeSalidaModulo256) {
  Padre p;
  p.iniciar_hijo("sale3.exe", {}).esperar_hijo();
  // A second wait of the same child: no longer in the table.
  p.esperar_hijo();
  p.iniciar_hijo("sale256.exe", {}).esperar_hijo();
  p.iniciar_hijo("sale_menos1.exe", {}).esperar_hijo();
  // A process id that was never started here.
  p.nativa(kEsperar, {4}).imprimir();
  esperar_programa(ejecutar(p), "3\n-6\n0\n255\n-6\n");
}

TEST_F(ProcesosWine, ElHijoEsOtroProcesoYLaTablaSeReutiliza) {
  Padre p;
  // The child's id is positive and differs from the program's own.
  p.iniciar_hijo("sale3.exe", {});
  p.op("LOAD_LOCAL 0").nativa(kPid, {}).op("NE").imprimir();
  p.op("LOAD_LOCAL 0").push(p.entero(0)).op("GT").imprimir();
  p.esperar_hijo();
  // Two children at once, waited in the other order, then more starts.
  p.iniciar_hijo("sale3.exe", {}).op("LOAD_LOCAL 0").op("STORE_LOCAL 1").op("POP");
  p.iniciar_hijo("sale256.exe", {});
  p.esperar_hijo();
  p.op("LOAD_LOCAL 1").op("CALL_NATIVE 45 1").imprimir();
  p.iniciar_hijo("sale_menos1.exe", {}).esperar_hijo();
  esperar_programa(ejecutar(p), "verdadero\nverdadero\n3\n0\n3\n255\n");
}

TEST_F(ProcesosWine, ProgramaQueNoExisteDejaLasTablas) {
  Padre p;
  p.iniciar("no_existe.exe", {"x"});
  p.op("DUP").push(p.entero(0)).op("LT").imprimir().imprimir();
  // fd_table is untouched: the first pipe takes 3 and 4.
  p.nativa(kTuberia, {}).imprimir();
  // A directory is no executable either.
  p.iniciar(".", {}).push(p.entero(0)).op("LT").imprimir();
  esperar_programa(ejecutar(p), "verdadero\n-2\n[3, 4]\nverdadero\n");
}

// ---------------------------------------------------------------------------
// Standard handles.

TEST_F(ProcesosWine, DescriptoresEstandarNoAbiertos) {
  Padre p;
  p.iniciar("eco.exe", {"x"}, {256, -1, -1}).imprimir();
  p.iniciar("eco.exe", {"x"}, {-1, 7, -1}).imprimir();
  p.iniciar("eco.exe", {"x"}, {-1, -1, 2147483647}).imprimir();
  // Explicit standard descriptors work like -1.
  p.iniciar_hijo("eco.exe", {"explicito"}, {0, 1, 2}).esperar_hijo();
  esperar_programa(ejecutar(p), "-6\n-6\n-6\n<explicito>\n0\n");
}

TEST_F(ProcesosWine, RedireccionPorTuberia) {
  Padre p;
  // eco writes into the pipe, lector reads its two lines from it.
  p.nativa(kTuberia, {}).op("STORE_LOCAL 1").imprimir();
  p.iniciar_hijo("eco.exe", {"uno", "dos y tres"}, {-1, 4, -1}).esperar_hijo();
  p.iniciar_hijo("lector.exe", {}, {3, -1, -1}).esperar_hijo();
  // The standard input of the program itself goes to a child as well.
  p.iniciar_hijo("lector.exe", {}).esperar_hijo();
  esperar_programa(ejecutar(p, "l1\nl2\n"),
                   "[3, 4]\n0\nleido: <uno>\nleido: <dos y tres>\n0\nleido: l1\nleido: l2\n0\n");
}

TEST_F(ProcesosWine, DosTuberiasSeguidas) {
  Padre p;
  p.nativa(kTuberia, {}).imprimir();
  p.nativa(kTuberia, {}).imprimir();
  esperar_programa(ejecutar(p), "[3, 4]\n[5, 6]\n");
}

TEST_F(ProcesosWine, TuberiaLeidaYEscritaPorElPrograma) {
  Padre p;
  // 5 bytes through a pipe of the program itself, then the end of input.
  p.nativa(kTuberia, {}).imprimir();
  p.push(p.entero(4)).push(p.cadena("hola!")).op("CALL_NATIVE 32 2").imprimir();
  p.nativa(kCerrar, {4}).imprimir();
  p.nativa(kLeerDescriptor, {3, 100}).imprimir();
  p.nativa(kLeerDescriptor, {3, 100}).op("CALL_NATIVE 1 1").imprimir();
  p.nativa(kCerrar, {3}).imprimir();
  // A child's output read back: the end comes once the program's own copy
  // of the write end is closed too.
  p.nativa(kTuberia, {}).imprimir();
  p.iniciar_hijo("eco.exe", {"a b", "c"}, {-1, 4, -1}).esperar_hijo();
  p.nativa(kCerrar, {4}).imprimir();
  p.nativa(kLeerDescriptor, {3, 100}).imprimir();
  p.nativa(kLeerDescriptor, {3, 100}).op("CALL_NATIVE 1 1").imprimir();
  // Input written by the program for a child.
  p.nativa(kTuberia, {}).imprimir();
  p.push(p.entero(5)).push(p.cadena("x\ny z\n")).op("CALL_NATIVE 32 2").imprimir();
  p.nativa(kCerrar, {5}).imprimir();
  p.iniciar_hijo("lector.exe", {}, {4, -1, -1}).esperar_hijo();
  esperar_programa(ejecutar(p), "[3, 4]\n5\n0\nhola!\n0\n0\n[3, 4]\n0\n0\n<a b>\n<c>\n\n0\n"
                                "[4, 5]\n6\n0\nleido: x\nleido: y z\n0\n");
}

// ---------------------------------------------------------------------------
// Signals.

TEST_F(ProcesosWine, SenalesAUnHijo) {
  Padre p;
  p.iniciar_hijo("dormilon.exe", {});
  p.senal_hijo(0).senal_hijo(9).senal_hijo(15).esperar_hijo();
  // A child that ended but was not waited for still answers the probe.
  p.iniciar_hijo("sale3.exe", {});
  p.nativa(kDormir, {300}).op("POP");
  p.senal_hijo(0).esperar_hijo();
  // Processes that are no children of the program are opened by id.
  p.nativa(kPid, {}).push(p.entero(0)).op("CALL_NATIVE 47 2").imprimir();
  p.nativa(kSenal, {4294967295, 9}).push(p.entero(0)).op("LT").imprimir();
  esperar_programa(ejecutar(p), "0\n0\n-50\n137\n0\n3\n0\nverdadero\n");
}

TEST_F(ProcesosWine, SenalesAOtrosProcesos) {
  Padre p;
  // The program itself may be probed.
  p.nativa(kPid, {}).push(p.entero(0)).op("CALL_NATIVE 47 2").imprimir();
  // An id that names no process: OpenProcess fails.
  for (int64_t senal : {0, 9}) {
    p.nativa(kSenal, {4294967295, senal}).push(p.entero(0)).op("LT").imprimir();
  }
  p.nativa(kSenal, {4294967295, 15}).imprimir();
  p.nativa(kSenal, {1, 64}).imprimir();
  esperar_programa(ejecutar(p), "0\nverdadero\nverdadero\n-50\n-50\n");
}

// ---------------------------------------------------------------------------
// Limits that return a code.

TEST_F(ProcesosWine, LineaDeOrdenDemasiadoLarga) {
  // 16 arguments of 4095 bytes and a programa of 3071 pass the byte sum
  // (68608) but not the 32767 units of the command line.
  const std::vector<std::string> dieciseis(16, std::string(4095, 'a'));
  Padre p;
  p.iniciar(std::string(3071, 'p'), dieciseis).imprimir();
  // "sale3.exe" quoted is 11 units, each argument of L plain bytes L + 3:
  // seven of 4095 and one of 4067 make exactly 32767 units, one more byte is
  // too many.
  std::vector<std::string> justos(7, std::string(4095, 'b'));
  justos.push_back(std::string(4067, 'c'));
  std::vector<std::string> uno_mas = justos;
  uno_mas.back() += 'c';
  p.iniciar("sale3.exe", uno_mas).imprimir();
  p.iniciar_hijo("sale3.exe", justos).esperar_hijo();
  // A double quote takes two units and a trailing backslash two: four
  // arguments of 4095 quotes or of 4095 backslashes do not fit.
  p.iniciar("sale3.exe", std::vector<std::string>(4, std::string(4095, '"'))).imprimir();
  p.iniciar("sale3.exe", std::vector<std::string>(4, std::string(4095, '\\'))).imprimir();
  esperar_programa(ejecutar(p), "-206\n-206\n3\n-206\n-206\n");
}

// ---------------------------------------------------------------------------
// Broken contracts end the program with status 1 and no output.

namespace {

struct CasoFatal {
  const char* nombre;
  std::string texto;  // the whole module
};

std::vector<CasoFatal> casos_fatales() {
  std::vector<CasoFatal> r;
  auto caso = [&](const char* nombre, const std::function<void(Padre&)>& f) {
    Padre p;
    f(p);
    r.push_back({nombre, p.texto()});
  };
  caso("estandar de dos elementos", [](Padre& p) { p.iniciar("eco.exe", {}, {-1, -1}).imprimir(); });
  caso("estandar de cuatro elementos", [](Padre& p) { p.iniciar("eco.exe", {}, {-1, -1, -1, -1}).imprimir(); });
  caso("estandar -2", [](Padre& p) { p.iniciar("eco.exe", {}, {-1, -2, -1}).imprimir(); });
  caso("estandar 2147483648", [](Padre& p) { p.iniciar("eco.exe", {}, {2147483648, -1, -1}).imprimir(); });
  caso("estandar no entero", [](Padre& p) {
    p.push(p.cadena("eco.exe")).op("NEW_ARRAY 0").push(p.entero(-1)).push(p.cadena("1")).push(p.entero(-1));
    p.op("NEW_ARRAY 3").op("CALL_NATIVE 44 3").imprimir();
  });
  caso("estandar no arreglo", [](Padre& p) {
    p.push(p.cadena("eco.exe")).op("NEW_ARRAY 0").push(p.entero(-1)).op("CALL_NATIVE 44 3").imprimir();
  });
  caso("argumentos no arreglo", [](Padre& p) {
    p.push(p.cadena("eco.exe")).push(p.cadena("a")).estandar().op("CALL_NATIVE 44 3").imprimir();
  });
  caso("programa no cadena", [](Padre& p) {
    p.push(p.entero(1)).op("NEW_ARRAY 0").estandar().op("CALL_NATIVE 44 3").imprimir();
  });
  caso("65 argumentos", [](Padre& p) { p.iniciar("eco.exe", std::vector<std::string>(65, "a")).imprimir(); });
  caso("argumento de 4096 bytes", [](Padre& p) { p.iniciar("eco.exe", {std::string(4096, 'a')}).imprimir(); });
  caso("argumento con byte 0", [](Padre& p) { p.iniciar("eco.exe", {std::string("a\0b", 3)}).imprimir(); });
  caso("argumento no cadena", [](Padre& p) {
    p.push(p.cadena("eco.exe")).push(p.entero(5)).op("NEW_ARRAY 1").estandar().op("CALL_NATIVE 44 3").imprimir();
  });
  caso("argumento UTF-8 invalido", [](Padre& p) { p.iniciar("eco.exe", {"ok", "\xC3("}).imprimir(); });
  caso("programa vacio", [](Padre& p) { p.iniciar("", {}).imprimir(); });
  caso("programa de 4096 bytes", [](Padre& p) { p.iniciar(std::string(4096, 'p'), {}).imprimir(); });
  caso("programa con byte 0", [](Padre& p) { p.iniciar(std::string("eco\0.exe", 8), {}).imprimir(); });
  caso("programa UTF-8 invalido", [](Padre& p) { p.iniciar("eco\xFF.exe", {}).imprimir(); });
  caso("suma de bytes 68609", [](Padre& p) {
    p.iniciar(std::string(3072, 'p'), std::vector<std::string>(16, std::string(4095, 'a'))).imprimir();
  });
  caso("esperar pid 0", [](Padre& p) { p.nativa(kEsperar, {0}).imprimir(); });
  caso("esperar pid 2^32", [](Padre& p) { p.nativa(kEsperar, {4294967296}).imprimir(); });
  caso("esperar pid -1", [](Padre& p) { p.nativa(kEsperar, {-1}).imprimir(); });
  caso("esperar pid no entero", [](Padre& p) { p.push(p.cadena("1")).op("CALL_NATIVE 45 1").imprimir(); });
  caso("senal 65", [](Padre& p) { p.nativa(kSenal, {1, 65}).imprimir(); });
  caso("senal -1", [](Padre& p) { p.nativa(kSenal, {1, -1}).imprimir(); });
  caso("senal a pid 0", [](Padre& p) { p.nativa(kSenal, {0, 0}).imprimir(); });
  caso("senal a pid 2^32", [](Padre& p) { p.nativa(kSenal, {4294967296, 9}).imprimir(); });
  caso("senal no entera", [](Padre& p) {
    p.push(p.entero(1)).push(p.cadena("9")).op("CALL_NATIVE 47 2").imprimir();
  });
  caso("pid de senal no entero", [](Padre& p) {
    p.push(p.cadena("1")).push(p.entero(0)).op("CALL_NATIVE 47 2").imprimir();
  });
  return r;
}

}  // namespace

TEST_F(ProcesosWine, ContratosRotosSonFatales) {
  for (const CasoFatal& c : casos_fatales()) {
    SCOPED_TRACE(c.nombre);
    OpcionesPrograma o;
    o.wine.directorio = dir_->ruta();
    esperar_fatal(ejecutar_texto(c.texto, o));
  }
}
