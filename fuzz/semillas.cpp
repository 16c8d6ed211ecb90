// Writes the seed inputs of one fuzz target into a directory.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/comun/constructor_modulo.h"

namespace {

using zovezodid::prueba::modulo_de_texto;

std::vector<std::string> modulos() {
  const std::vector<std::string> textos = {
      "principal 0\n PUSH_NULO\n RET\n",
      "version 0\nentero 5\ncadena \"hola\"\nglobal g\n"
      "funcion doble 1 1\n LOAD_LOCAL 0\n DUP\n ADD\n RET\n"
      "principal 1\n PUSH_CONST 0\n CALL doble 1\n STORE_GLOBAL 0\n STORE_LOCAL 0\n POP\n"
      " PUSH_CONST 1\n CALL_NATIVE 0 1\n RET\n",
      "version 1\nreal 2.5\nprincipal 0\n CALL_NATIVE 16 0\n PUSH_CONST 0\n CALL_NATIVE 20 1\n"
      " NEW_ARRAY 2\n RET\n",
      "version 10\nentero 0\nentero 1\nglobal i\n"
      "principal 0\n PUSH_CONST 0\n STORE_GLOBAL 0\n POP\n@bucle:\n LOAD_GLOBAL 0\n PUSH_CONST 1\n"
      " LT\n JMP_FALSO @fin\n LOAD_GLOBAL 0\n PUSH_CONST 1\n ADD\n STORE_GLOBAL 0\n POP\n"
      " JMP @bucle\n@fin:\n PUSH_NULO\n RET\n",
      "version 8\nentero 2\nentero 1\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 48 1\n"
      " PUSH_CONST 1\n PUSH_CONST 1\n PUSH_CONST 1\n CALL_NATIVE 55 4\n RET\n",
      "version 9\nfuncion f 2 3\n LOAD_LOCAL 0\n LOAD_LOCAL 1\n BAND\n STORE_LOCAL 2\n"
      " JMP_VERDADERO @a\n PUSH_FALSO\n RET\n@a:\n PUSH_VERDADERO\n NOT\n RET\n"
      "funcion g 0 0\n PUSH_NULO\n PUSH_NULO\n CALL f 2\n RET\n"
      "principal 0\n CALL g 0\n PUSH_NULO\n PUSH_NULO\n SET_INDEX\n PUSH_NULO\n INDEX\n RET\n",
      "version 5\ncadena \"\"\ncadena \"a\\0b\"\nprincipal 2\n PUSH_CONST 1\n PUSH_CONST 0\n"
      " CALL_NATIVE 29 2\n CALL_NATIVE 30 1\n RET\n",
      "principal 1\n JMP @c\n@b:\n LOAD_LOCAL 0\n POP\n@c:\n PUSH_VERDADERO\n JMP_VERDADERO @b\n"
      " PUSH_NULO\n RET\n",
  };
  std::vector<std::string> r;
  for (const std::string& t : textos) r.push_back(modulo_de_texto(t));
  return r;
}

// An input of the targets that take texts: the flags byte, then the texts
// separated by NUL bytes.
std::string textos(uint8_t banderas, const std::vector<std::string>& t) {
  std::string r(1, static_cast<char>(banderas));
  for (size_t i = 0; i < t.size(); ++i) {
    if (i > 0) r += '\0';
    r += t[i];
  }
  return r;
}

// Flag bit 0 is the Windows rules in every target that takes texts.
constexpr uint8_t kLinux = 0, kWindows = 1;

// A configuration that publishes, with `n` rules of distinct prefixes.
std::string muchas_reglas(int n) {
  std::vector<std::string> t = {"compilar", "/q/", "/h/", "/w/", "a.quir", "/p0/a.zpc"};
  for (int i = 0; i < n; ++i) {
    t.push_back("/p" + std::to_string(i) + "/");
    t.push_back("/d/");
  }
  return textos(kLinux, t);
}

std::vector<std::string> semillas(std::string_view objetivo) {
  if (objetivo == "cargar_modulo") return modulos();
  // Flag bit 1 of the grammar's target: the first text is the extension.
  constexpr uint8_t kExtensionDada = 2;
  if (objetivo == "analizar_argumentos")
    return {
        textos(kWindows, {}),
        textos(kLinux, {"repl", "--sin-prompt"}),
        textos(kWindows, {"-h"}),
        textos(kLinux, {"--version"}),
        textos(kWindows, {"x.quir", "--version", "b"}),
        textos(kLinux, {"ejecutar", "src/a.quir", "--ayuda"}),
        textos(kWindows, {"compilar", "a.quir"}),
        textos(kLinux, {"construir", "src/a.quir", "b.elf"}),
        textos(kWindows, {"verificar", "x.zpc"}),
        textos(kLinux, {"compilar", "a.quir", ""}),
        textos(kExtensionDada, {".dll", "x.quir"}),
        // Near misses.
        textos(kWindows, {"-h", "x"}),
        textos(kLinux, {"repl", "--sin-prompt", "x"}),
        textos(kWindows, {"--sin-prompt"}),
        textos(kLinux, {"compilar", "x.zpc"}),
        textos(kWindows, {"x.zpc"}),
        textos(kLinux, {"ejecutar"}),
        textos(kWindows, {"ejecutar", "X.QUIR"}),
        textos(kLinux, {"compilar", ".quir", "b", "c"}),
        textos(kWindows, {"verificar", "a.quir", "x"}),
    };
  if (objetivo == "resolver_configuracion")
    return {
        textos(kLinux, {"compilar", "/opt/q/", "/home/u", "/home/u/obra/", "a.quir", "pub/a.zpc",
                        "/home/u/pub/", "/srv/pub/", "/home/u/", "/srv/otra/"}),
        textos(kWindows, {"construir", "C:\\q", "c:/Obra", "C:/w/", ".\\src\\a.quir",
                          "C:/Pub/x/a.exe", "c:\\pub\\", "D:/p/", "C:/Pub/x", "D:/p2"}),
        textos(kLinux, {"ejecutar", "/b/", "/h/", "/w/", "././a.quir", ""}),
        textos(kWindows, {"verificar", "C:/q/", "C:/h/", "C:/w/", "D:\\x\\m.zpc", "", "C:/a/",
                          "C:/p/"}),
        // Near misses: an output that differs from the source in case only,
        // one in the work base written in another case, the same prefix
        // twice by key, an output beside the work base, a bad rule after the
        // covering one, a work base of the longest length, 32 and 33 rules.
        textos(kWindows, {"compilar", "C:/q/", "C:/h/", "C:/w/", "a.quir", "A.QUIR", "C:/", "C:/p/"}),
        textos(kLinux, {"compilar", "/q/", "/h/", "/w/", "a.quir", "A.QUIR", "/", "/p/"}),
        textos(kWindows, {"compilar", "C:/q/", "C:/h/", "c:/Obra/", "a.quir", "C:/OBRA/x.zpc", "C:/",
                          "C:/p/"}),
        textos(kWindows, {"ejecutar", "C:/q/", "C:/h/", "C:/w/", "a.quir", "", "C:/Pub", "C:/p/",
                          "c:\\pub\\", "C:/p/"}),
        textos(kLinux, {"construir", "/q/", "/h/", "/w/", "a.quir", "/w2/x.elf", "/w", "/p/", "/w2",
                        "/p2/", "/x/", "/"}),
        textos(kLinux, {"ejecutar", "/q/", "/h/", "/" + std::string(3698, 'w') + "/", "a.quir", ""}),
        muchas_reglas(32),
        muchas_reglas(33),
    };
  if (objetivo == "rutas_instalacion")
    return {
        textos(kLinux, {"/stage/", "/srv/q"}),
        textos(kLinux, {"/a/b", "/a/bc/"}),
        textos(kWindows, {"C:\\Stage\\", "c:/stage/x/"}),
        textos(kWindows, {"C:\\stage", "D:\\q\\"}),
        // Both of the longest length once normalised.
        textos(kLinux, {"/" + std::string(3498, 'o'), "/" + std::string(3498, 'd') + "/"}),
    };
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: semillas OBJETIVO DIRECTORIO\n");
    return 2;
  }
  const std::vector<std::string> s = semillas(argv[1]);
  if (s.empty()) {
    std::fprintf(stderr, "sin semillas para %s\n", argv[1]);
    return 2;
  }
  int n = 0;
  for (const std::string& bytes : s) {
    std::ofstream f(std::string(argv[2]) + "/semilla" + std::to_string(n++), std::ios::binary);
    f << bytes;
    if (!f.good()) return 1;
  }
  return 0;
}
