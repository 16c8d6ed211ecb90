// Native 28 in programs translated by the built zovezodid and run under
// wine64: the read-only attribute set and cleared on a file, seen by native
// 26 and by the Unix side (wine keeps it in the write bits), the codes of the
// targets and modes it refuses, and the arguments that end the program.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/wine/directorio_temporal.h"
#include "tests/zovezodid/generador/programa_e2e.h"

using namespace zovezodid::prueba;

namespace {

// Skips while a family that every program carries is still missing.
void exigir_runtime() {
  static const ResultadoPrograma r = traducir_zpc(modulo_de_texto("principal 0\n PUSH_NULO\n RET\n"));
  const std::string ausente = std::string(kPrefijoFallo) + "backend x86-64: etiqueta ausente: ";
  if (!r.traducido() && r.traduccion.error.rfind(ausente, 0) == 0) {
    GTEST_SKIP() << "runtime incompleto: " << r.traduccion.error;
  }
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
}

class PermisosWine : public ::testing::Test {
 protected:
  void SetUp() override { exigir_runtime(); }
};

// A text-form constant for any bytes.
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

// A main function that calls natives with constant arguments and prints each
// result.
class Programa {
 public:
  std::string cadena(std::string_view bytes) { return constante("cadena " + literal(bytes)); }
  std::string entero(int64_t x) { return constante("entero " + std::to_string(x)); }

  Programa& imprimir(int nativa, std::initializer_list<std::string> args) {
    for (const std::string& k : args) codigo_ += "PUSH_CONST " + k + "\n";
    codigo_ += "CALL_NATIVE " + std::to_string(nativa) + " " + std::to_string(args.size()) + "\n";
    codigo_ += "CALL_NATIVE 0 1\nPOP\n";
    return *this;
  }
  // Native 28 on `ruta` with `modo`, result printed.
  Programa& permisos(std::string_view ruta, int64_t modo) { return imprimir(28, {cadena(ruta), entero(modo)}); }
  // Native 26 on `ruta`: only the mode, the first element, is printed.
  Programa& modo_de(std::string_view ruta) {
    codigo_ += "PUSH_CONST " + cadena(ruta) + "\nCALL_NATIVE 26 1\nPUSH_CONST " + entero(0) +
               "\nINDEX\nCALL_NATIVE 0 1\nPOP\n";
    return *this;
  }

  // The module's text; `version` is its declared p-code minor level.
  std::string texto(int version = 10) const {
    return "version " + std::to_string(version) + "\n" + constantes_ + "principal 0\n" + codigo_ + "PUSH_NULO\nRET\n";
  }

 private:
  std::string constante(const std::string& linea) {
    auto hallada = std::find(lista_.begin(), lista_.end(), linea);
    if (hallada == lista_.end()) {
      lista_.push_back(linea);
      constantes_ += linea + "\n";
      hallada = lista_.end() - 1;
    }
    return std::to_string(hallada - lista_.begin());
  }

  std::vector<std::string> lista_;
  std::string constantes_;
  std::string codigo_;
};

OpcionesPrograma en_directorio(const wine::DirectorioTemporal& dir) {
  OpcionesPrograma o;
  o.wine.directorio = dir.ruta();
  return o;
}

struct stat estado_unix(const std::string& ruta) {
  struct stat st {};
  EXPECT_EQ(stat(ruta.c_str(), &st), 0) << ruta;
  return st;
}

constexpr int64_t kSoloLectura = 0444;
constexpr int64_t kEscribible = 0666;
// Native 26's modo of a read-only and of a writable file.
constexpr int64_t kModoArchivoSoloLectura = 0100444;
constexpr int64_t kModoArchivoEscribible = 0100666;

}  // namespace

// Read-only and back, each twice (the second time nothing changes), with
// native 26 after each change; the file keeps its bytes and its times.
TEST_F(PermisosWine, SoloLecturaYVuelta) {
  wine::DirectorioTemporal dir;
  dir.escribir("f.txt", "contenido");
  dir.escribir("queda.txt", "x");
  // A known, old modification time, to see that it survives the changes.
  const struct timespec tiempos[2] = {{1000000000, 0}, {1000000000, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.en("f.txt").c_str(), tiempos, 0), 0);
  Programa p;
  p.permisos("f.txt", kSoloLectura).modo_de("f.txt").permisos("f.txt", kSoloLectura);
  p.permisos("f.txt", kEscribible).modo_de("f.txt").permisos("f.txt", kEscribible);
  p.permisos("queda.txt", kSoloLectura);
  const std::string esperado = "0\n" + std::to_string(kModoArchivoSoloLectura) + "\n0\n0\n" +
                               std::to_string(kModoArchivoEscribible) + "\n0\n0\n";
  esperar_programa(ejecutar_texto(p.texto(), en_directorio(dir)), esperado);
  const struct stat f = estado_unix(dir.en("f.txt"));
  EXPECT_NE(f.st_mode & 0200, 0u);
  EXPECT_EQ(f.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(f.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(leer_archivo(dir.en("f.txt")), "contenido");
  EXPECT_EQ(estado_unix(dir.en("queda.txt")).st_mode & 0222, 0u) << "left read-only";
}

// Targets and modes that are refused, and a file made read-only from the
// Unix side made writable again.
TEST_F(PermisosWine, CodigosDeRechazo) {
  wine::DirectorioTemporal dir;
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  dir.escribir("f.txt", "x");
  dir.escribir("ro.txt", "y");
  ASSERT_EQ(chmod(dir.en("ro.txt").c_str(), 0444), 0);
  Programa p;
  p.permisos("sub", kSoloLectura)
      .permisos("sub", kEscribible)
      .permisos("falta.txt", kSoloLectura)
      .permisos("no/hay/f.txt", kEscribible)
      .permisos("f.txt", 0644)
      .permisos("f.txt", 0777)
      .permisos("f.txt", 0)
      .permisos("f.txt", 0xFFF)
      .modo_de("f.txt")
      .permisos("ro.txt", kEscribible)
      .modo_de("ro.txt");
  esperar_programa(ejecutar_texto(p.texto(), en_directorio(dir)),
                   "-50\n-50\n-2\n-3\n-50\n-50\n-50\n-50\n" + std::to_string(kModoArchivoEscribible) + "\n0\n" +
                       std::to_string(kModoArchivoEscribible) + "\n");
  EXPECT_NE(estado_unix(dir.en("ro.txt")).st_mode & 0200, 0u);
  EXPECT_NE(estado_unix(dir.en("sub")).st_mode & 0200, 0u) << "the directory is left alone";
}

// Broken contracts end the program with nothing written and nothing done.
TEST_F(PermisosWine, ArgumentosQueTerminanElPrograma) {
  wine::DirectorioTemporal dir;
  dir.escribir("f.txt", "x");
  struct Caso {
    const char* nombre;
    bool ruta_entera;  // ruta given as an entero
    std::string ruta;
    bool modo_cadena;  // modo given as a cadena
    int64_t modo;
  } casos[] = {
      {"modo 5000", false, "f.txt", false, 5000},
      {"modo -1", false, "f.txt", false, -1},
      {"modo 0x1000", false, "f.txt", false, 0x1000},
      {"modo que no es entero", false, "f.txt", true, 0},
      {"ruta que no es cadena", true, "", false, kSoloLectura},
      {"ruta vacia", false, "", false, kSoloLectura},
      {"ruta con byte 0", false, std::string("f.txt\0x", 7), false, kSoloLectura},
      {"ruta que no es UTF-8", false, "f\xFF.txt", false, kSoloLectura},
      {"ruta de 4096 bytes", false, std::string(4096, 'r'), false, kSoloLectura},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Programa p;
    p.imprimir(0, {p.cadena("empieza")});
    p.imprimir(28, {c.ruta_entera ? p.entero(7) : p.cadena(c.ruta),
                    c.modo_cadena ? p.cadena("444") : p.entero(c.modo)});
    esperar_fatal(ejecutar_texto(p.texto(), en_directorio(dir)), "empieza\nnulo\n");
  }
  EXPECT_NE(estado_unix(dir.en("f.txt")).st_mode & 0200, 0u);
}

// A level-1.5 module translated with --arena-128 goes to the current driver
// and gets the handle form.
TEST_F(PermisosWine, NivelAnteriorConArenaGrande) {
  wine::DirectorioTemporal dir;
  dir.escribir("f.txt", "x");
  Programa p;
  p.permisos("f.txt", kSoloLectura).modo_de("f.txt").permisos("f.txt", 0644);
  OpcionesPrograma o = en_directorio(dir);
  o.arena_128 = true;
  esperar_programa(ejecutar_texto(p.texto(5), o), "0\n" + std::to_string(kModoArchivoSoloLectura) + "\n-50\n");
  EXPECT_EQ(estado_unix(dir.en("f.txt")).st_mode & 0222, 0u);
}
