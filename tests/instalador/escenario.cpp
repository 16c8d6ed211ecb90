/*
 * Prepares a release tree with known launcher and REPL contents, whose digests become the
 * installer's arguments, and describes trees as maps that can be compared before and after a run.
 */
#include "tests/instalador/escenario.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "servicios/sha256.h"
#include "tests/herramientas/herramientas_de_prueba.h"

namespace instalador::prueba {

namespace {

constexpr const char* kLanzador = "lanzador de prueba\n";
constexpr const char* kRepl = "// repl de prueba\nimprimir(\"hola\")\n";

void escribir(const std::string& ruta, const std::string& datos, unsigned modo) {
  std::filesystem::create_directories(std::filesystem::path(ruta).parent_path());
  // The mode is set after writing, because 0400 or 0500 would keep an ordinary user from opening
  // the file to write.
  escribir_archivo(ruta, datos);
  ::chmod(ruta.c_str(), modo);
}

}  // namespace

// base is declared before the paths, so its directory exists when they are formed. destino is only
// named, never created here.
Escenario::Escenario(const char* plataforma)
    : origen(base / "origen"), padre(base / "padre"), destino(base / "padre/q") {
  ::mkdir(origen.c_str(), 0700);
  ::mkdir(padre.c_str(), 0700);
  // Returning here leaves listo false and both digests empty, so callers must check listo first.
  if (!montar_instalacion(origen + "/", plataforma)) return;
  escribir(origen + "/bin/quivrena-candidato.elf", kLanzador, 0500);
  escribir(origen + "/herramientas/repl.quir", kRepl, 0400);
  huella_lanzador = huella_de(kLanzador);
  huella_repl = huella_de(kRepl);
  listo = true;
}

std::vector<std::string> Escenario::argumentos() const {
  return {origen, destino, huella_lanzador, huella_repl};
}

std::map<std::string, std::string> instantanea(const std::string& raiz) {
  std::map<std::string, std::string> r;
  std::error_code e;
  // With the error code nothing is thrown: a missing root gives an empty map, and a failed
  // increment ends the walk early.
  for (auto it = std::filesystem::recursive_directory_iterator(raiz, e);
       it != std::filesystem::recursive_directory_iterator(); it.increment(e)) {
    std::string ruta = it->path().string();
    struct stat st;
    // lstat describes a link itself instead of its target.
    if (::lstat(ruta.c_str(), &st) != 0) continue;
    // Both numbers are decimal: the launcher, a regular file with mode 0500 and 19 bytes, starts
    // as "32768 320 19".
    std::string d = std::to_string(st.st_mode & 0xF000) + " " + std::to_string(st.st_mode & 07777);
    if (S_ISREG(st.st_mode))
      d += " " + std::to_string(st.st_size) + " " +
           std::to_string(std::hash<std::string>{}(leer_archivo(ruta)));
    if (S_ISLNK(st.st_mode)) d += " -> " + std::filesystem::read_symlink(ruta, e).string();
    // With no trailing "/" in raiz the keys start with one, as in "/bin".
    r[ruta.substr(raiz.size())] = d;
  }
  return r;
}

std::string huella_de(const std::string& texto) {
  return servicios::hex_minusculas(servicios::sha256_texto(texto).valor).valor;
}

}  // namespace instalador::prueba
