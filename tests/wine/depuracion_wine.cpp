/*
 * Records evidence about one wine run in steps that share the object's fields. empieza stores the
 * slot, the shortened command, the current test and the start times; antes_de_matar notes the
 * processes left in the group; termina splits standard error, then writes a log if the result
 * calls for one and a journal line. Each step returns at once when the environment named no
 * channels. empieza has to come first, because it clears what the run before left and termina does
 * nothing until a slot is set.
 */
#include "tests/wine/depuracion_wine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace wine {

namespace {

// The channels of ZV_WINE_DEPURACION=1: what a failed start, a fault or a
// lost process leaves behind, without a line per allocation.
constexpr const char* kCanalesPorDefecto = "-all,err+all,+loaddll,+module,+process,+seh";

// Formats the time of day in UTC. The milliseconds are padded to three digits, so 7 ms past
// 12:34:56 gives "12:34:56.007".
std::string hora(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&s, &tm);
  char texto[40];
  std::strftime(texto, sizeof texto, "%H:%M:%S", &tm);
  char con_ms[48];
  std::snprintf(con_ms, sizeof con_ms, "%s.%03lld", texto, static_cast<long long>(ms));
  return con_ms;
}

std::string prueba_en_curso() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return t ? std::string(t->test_suite_name()) + "." + t->name() : "-";
}

// Gives the first line without its newline, or an empty text when the file cannot be read, as when
// a process ends during the scan of /proc.
std::string contenido(const char* archivo) {
  std::ifstream f(archivo);
  std::string linea;
  std::getline(f, linea);
  return linea;
}

bool digno_de_ver(const ResultadoWine& r) {
  return r.estado != 0 || r.senal != 0 || r.tiempo_agotado || !r.errores.empty() || !r.fallo_arnes.empty();
}

// Appends one whole line with one write, so that lines of parallel writers
// never mix.
void anadir_linea(const std::string& archivo, const std::string& linea) {
  const int fd = ::open(archivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string con_fin = linea + "\n";
  ssize_t ignorado = ::write(fd, con_fin.data(), con_fin.size());
  (void)ignorado;
  ::close(fd);
}

}  // namespace

void separar_lineas_wine(const std::string& errores, std::string& programa, std::string& wine) {
  // A line of wine's comes whole in one write, but it may land behind a line
  // of the program's that is not finished yet.
  static const std::regex cabecera(R"(( *[0-9]+\.[0-9]{3}:)?([0-9a-f]{4,8}:)*(fixme|err|warn|trace):[A-Za-z0-9_]+:)");
  // With "abc0024:err:module:f x\n", the match starts at 3: "abc" goes to the program and the
  // rest, newline included, to wine. The program's next bytes then join "abc" directly.
  size_t i = 0;
  while (i < errores.size()) {
    const size_t fin = errores.find('\n', i);
    const size_t siguiente = fin == std::string::npos ? errores.size() : fin + 1;
    const std::string linea = errores.substr(i, siguiente - i);
    std::smatch m;
    if (std::regex_search(linea, m, cabecera)) {
      programa += linea.substr(0, static_cast<size_t>(m.position(0)));
      wine += linea.substr(static_cast<size_t>(m.position(0)));
    } else {
      programa += linea;
    }
    i = siguiente;
  }
}

DepuracionWine::DepuracionWine(const std::string& raiz) {
  const char* canales = std::getenv("ZV_WINE_DEPURACION");
  if (!canales || !*canales) return;
  canales_ = std::string(canales) == "1" ? kCanalesPorDefecto : canales;
  const char* registros = std::getenv("ZV_WINE_REGISTROS");
  directorio_ = registros && *registros ? registros : raiz + "/registros";
}

void DepuracionWine::empieza(int ranura, int cpu, const std::vector<std::string>& argv,
                             const OpcionesWine& op) {
  if (!activa()) return;
  std::error_code ec;
  std::filesystem::create_directories(directorio_, ec);
  ranura_ = ranura;
  cpu_ = cpu;
  orden_.clear();
  restos_.clear();
  for (const std::string& a : argv) {
    if (!orden_.empty()) orden_ += ' ';
    orden_ += a.size() > 120 ? a.substr(0, 120) + "...(" + std::to_string(a.size()) + " bytes)" : a;
  }
  if (!op.directorio.empty()) orden_ += "  [en " + op.directorio + "]";
  prueba_ = prueba_en_curso();
  inicio_ = std::chrono::system_clock::now();
  // The wall clock labels the run, while the steady clock measures it, so setting the system time
  // does not distort the duration.
  inicio_monotono_ = std::chrono::steady_clock::now();
}

void DepuracionWine::antes_de_matar(int pid) {
  if (!activa()) return;
  // Cleared in empieza too, since a run that hits its time limit is killed without passing through
  // here.
  restos_.clear();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string nombre = e.path().filename().string();
    if (nombre.find_first_not_of("0123456789") != std::string::npos || nombre == std::to_string(pid)) continue;
    // /proc/N/stat: pid (comm) state ppid pgrp ...
    const std::string stat = contenido((e.path() / "stat").c_str());
    // The command name may itself hold spaces and parentheses, so the fields are counted from the
    // last ')'.
    const size_t cierre = stat.rfind(')');
    if (cierre == std::string::npos) continue;
    std::istringstream campos(stat.substr(cierre + 1));
    std::string estado;
    int ppid = 0, grupo = 0;
    if (!(campos >> estado >> ppid >> grupo) || grupo != pid) continue;
    std::string orden = contenido((e.path() / "cmdline").c_str());
    // The arguments in cmdline end in zero bytes, which would otherwise land in the journal.
    for (char& c : orden)
      if (c == '\0') c = ' ';
    restos_ += " [" + nombre + " " + estado + " " + orden.substr(0, 80) + "]";
  }
}

void DepuracionWine::termina(ResultadoWine& res) {
  // The slot is still -1 when the run failed before empieza, for example because no prefixes were
  // found.
  if (!activa() || ranura_ < 0) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - inicio_monotono_)
                      .count();
  std::string programa, lineas;
  separar_lineas_wine(res.errores, programa, lineas);
  // Replaced before the result is judged, so wine's own lines alone do not cause a log.
  res.errores = programa;

  if (digno_de_ver(res)) {
    static std::atomic<int> contador{0};
    // The name becomes part of a file name: the '/' of a parameterised test, for one, turns into
    // '_'. The process id and the counter keep runs that start in the same millisecond apart.
    std::string prueba = prueba_.substr(0, 80);
    for (char& c : prueba)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    std::ostringstream nombre;
    nombre << directorio_ << "/" << hora(inicio_) << "-" << ::getpid() << "-" << contador++ << "-" << prueba
           << ".log";
    res.registro_wine = nombre.str();
    std::ofstream f(res.registro_wine);
    f << "prueba: " << prueba_ << "\norden: " << orden_ << "\nranura " << ranura_ << ", cpu " << cpu_
      << "\ninicio " << hora(inicio_) << " UTC, " << ms << " ms, carga " << contenido("/proc/loadavg")
      << "\n";
    PrintTo(res, &f);
    if (!restos_.empty()) f << "--- grupo al matarlo:" << restos_ << "\n";
    f << "--- wine (WINEDEBUG=" << canales_ << ") ---\n" << lineas;
  }

  std::ostringstream linea;
  linea << hora(inicio_) << " " << ms << "ms " << prueba_ << " estado " << res.estado;
  if (res.senal) linea << " senal " << res.senal;
  if (res.tiempo_agotado) linea << " tiempo-agotado";
  if (!res.fallo_arnes.empty()) linea << " arnes";
  linea << " salida " << res.salida.size() << " errores " << res.errores.size() << " wine "
        << lineas.size() << (restos_.empty() ? "" : " mata" + restos_) << (res.registro_wine.empty() ? "" : " -> " + res.registro_wine) << " | "
        << orden_.substr(0, 200);
  // The slot's lock is already released by now, so another process may be appending to the same
  // journal; the single write in anadir_linea keeps the lines whole.
  anadir_linea(directorio_ + "/ranura-" + std::to_string(ranura_) + ".diario", linea.str());
}

}  // namespace wine
