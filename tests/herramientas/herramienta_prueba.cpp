// Stand-ins for the tools a run starts: the compiler, the verifier and the
// publisher, one program built once per role (HERRAMIENTA_PAPEL), and a
// nativizer that hands its work to the real one.
//
//   compilador  FUENTE SALIDA     copies FUENTE to SALIDA ("compilado" on
//                                 standard output); also serves as a
//                                 nativizer (ENTRADA SALIDA)
//   nativizador MODULO SALIDA     runs the real zovezodid (ZOVEZODID_REAL)
//                                 with the same arguments, unless an order
//                                 below says otherwise ("copiar RUTA" leaves
//                                 a program of this system as the built one)
//   verificar   MODULO            writes "p-code valido" and a line feed
//   publicador  CONTENIDO DESTINO moves CONTENIDO to DESTINO
//
// When ZV_PRUEBA_CONTROL names a directory, the program appends one line to
// its file "traza": its own file name, each argument, and the permission
// bits of its first argument, separated by "|":
//
//   compilador.elf|/w/a.quir|/w/trabajo/programa.zpc|modo=600
//
// and takes what to do from the file of that directory named like itself
// (its file name, e.g. "compilador.elf"), when there is one:
//
//   salir N          exits with N and does nothing else
//   nada             exits with 0 and leaves nothing
//   vacio            leaves an empty output
//   copiar RUTA      leaves a copy of RUTA as the output
//   log TEXTO        writes TEXTO (\n and \r read as line ends) instead of
//                    the role's own output, then acts as usual
//   extra NOMBRE     acts as usual and also makes the file NOMBRE beside
//                    the output
//   mover-y-salir N  publisher: moves the content, then exits with N
//   dejar            publisher: copies the content and leaves it in place
//   bloquear         ignores SIGINT, SIGTERM and SIGHUP, writes its process
//                    id into the file of the control directory named like
//                    itself followed by ".pid", and waits for ever: a tool
//                    that only SIGKILL ends
//
// Standard input is never read.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#define PAPEL_COMPILADOR 1
#define PAPEL_VERIFICADOR 2
#define PAPEL_PUBLICADOR 3
#define PAPEL_NATIVIZADOR 4

namespace {

std::string leer(const std::string& ruta, bool* ok = nullptr) {
  std::ifstream f(ruta, std::ios::binary);
  if (ok) *ok = static_cast<bool>(f);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool escribir(const std::string& ruta, const std::string& datos, bool anadir = false) {
  std::ofstream f(ruta, std::ios::binary | (anadir ? std::ios::app : std::ios::trunc));
  f << datos;
  return static_cast<bool>(f);
}

void a_salida(const std::string& texto) {
  if (std::fwrite(texto.data(), 1, texto.size(), stdout) != texto.size()) std::_Exit(97);
  std::fflush(stdout);
}

std::string nombre_propio(const char* argv0) {
  std::string s = argv0;
  size_t barra = s.rfind('/');
  return barra == std::string::npos ? s : s.substr(barra + 1);
}

std::string modo_de(const std::string& ruta) {
  struct stat st;
  if (::stat(ruta.c_str(), &st) != 0) return "-";
  char b[16];
  std::snprintf(b, sizeof b, "%o", static_cast<unsigned>(st.st_mode & 07777));
  return b;
}

std::string sin_escapes(const std::string& t) {
  std::string s;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == 'n' || t[i + 1] == 'r')) {
      s += t[++i] == 'n' ? '\n' : '\r';
    } else {
      s += t[i];
    }
  }
  return s;
}

[[maybe_unused]] bool mover(const std::string& de, const std::string& a) {
  if (std::rename(de.c_str(), a.c_str()) == 0) return true;
  bool ok;
  std::string datos = leer(de, &ok);
  return ok && escribir(a, datos) && ::unlink(de.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string yo = nombre_propio(argv[0]);
  std::string orden, dato;
  if (const char* control = std::getenv("ZV_PRUEBA_CONTROL")) {
    std::string traza = yo;
    for (int i = 1; i < argc; ++i) traza += std::string("|") + argv[i];
    traza += "|modo=" + (argc > 1 ? modo_de(argv[1]) : std::string("-")) + "\n";
    if (!escribir(std::string(control) + "/traza", traza, true)) return 96;
    std::string linea = leer(std::string(control) + "/" + yo);
    while (!linea.empty() && linea.back() == '\n') linea.pop_back();
    size_t blanco = linea.find(' ');
    orden = linea.substr(0, blanco);
    if (blanco != std::string::npos) dato = linea.substr(blanco + 1);
  }

  if (orden == "salir") return std::atoi(dato.c_str());
  if (orden == "bloquear") {
    for (int senal : {SIGINT, SIGTERM, SIGHUP}) std::signal(senal, SIG_IGN);
    const std::string pid = std::string(std::getenv("ZV_PRUEBA_CONTROL")) + "/" + yo + ".pid";
    if (!escribir(pid + ".tmp", std::to_string(::getpid())) ||
        std::rename((pid + ".tmp").c_str(), pid.c_str()) != 0)
      return 96;
    for (;;) ::pause();
  }
  const int esperados = HERRAMIENTA_PAPEL == PAPEL_VERIFICADOR ? 1 : 2;
  if (argc != esperados + 1) return 98;
  if (orden == "nada") return 0;
  const std::string salida = argv[esperados];
  if (orden == "vacio") return escribir(salida, "") ? 0 : 99;
  if (orden == "copiar") return escribir(salida, leer(dato)) ? 0 : 99;

  if (orden == "log") a_salida(sin_escapes(dato));
  if (orden == "extra") {
    size_t barra = salida.rfind('/');
    if (!escribir(salida.substr(0, barra + 1) + dato, "extra")) return 99;
  }

#if HERRAMIENTA_PAPEL == PAPEL_COMPILADOR
  if (orden != "log") a_salida("compilado\n");
  bool ok;
  std::string fuente = leer(argv[1], &ok);
  return ok && escribir(salida, fuente) ? 0 : 99;
#elif HERRAMIENTA_PAPEL == PAPEL_NATIVIZADOR
  ::execv(ZOVEZODID_REAL, argv);
  return 95;
#elif HERRAMIENTA_PAPEL == PAPEL_VERIFICADOR
  if (orden != "log") a_salida("p-code valido\n");
  return 0;
#else
  if (orden == "dejar") return escribir(argv[2], leer(argv[1])) ? 0 : 99;
  if (!mover(argv[1], argv[2])) return 99;
  return orden == "mover-y-salir" ? std::atoi(dato.c_str()) : 0;
#endif
}
