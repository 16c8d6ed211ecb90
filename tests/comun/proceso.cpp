#include "tests/comun/proceso.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zovezodid::prueba {

ResultadoProceso ejecutar(const std::vector<std::string>& argv, const std::string& directorio) {
  OpcionesProceso opciones;
  opciones.directorio = directorio;
  return ejecutar(argv, opciones);
}

ResultadoProceso ejecutar(const std::vector<std::string>& argv, const OpcionesProceso& opciones) {
  int tubo_salida[2], tubo_error[2];
  if (::pipe2(tubo_salida, O_CLOEXEC) != 0 || ::pipe2(tubo_error, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> entorno;
  if (opciones.entorno) {
    for (const auto& e : *opciones.entorno) entorno.push_back(const_cast<char*>(e.c_str()));
    entorno.push_back(nullptr);
  }
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const std::string entrada =
        opciones.archivo_entrada.empty() ? "/dev/null" : opciones.archivo_entrada;
    const int archivo_entrada = ::open(entrada.c_str(), O_RDONLY);
    if (archivo_entrada < 0 || ::dup2(archivo_entrada, 0) < 0) _exit(126);
    if (opciones.archivo_salida.empty()) {
      ::dup2(tubo_salida[1], 1);
    } else {
      const int archivo = ::open(opciones.archivo_salida.c_str(), O_WRONLY);
      if (archivo < 0 || ::dup2(archivo, 1) < 0) _exit(126);
    }
    if (opciones.archivo_error.empty()) {
      ::dup2(tubo_error[1], 2);
    } else {
      const int archivo = ::open(opciones.archivo_error.c_str(), O_WRONLY | O_CLOEXEC);
      if (archivo < 0 || ::dup2(archivo, 2) < 0) _exit(126);
    }
    if (opciones.salida_sin_lector || opciones.error_sin_lector) {
      int sin_lector[2];
      if (::pipe(sin_lector) != 0) _exit(126);
      ::close(sin_lector[0]);
      if (opciones.salida_sin_lector) ::dup2(sin_lector[1], 1);
      if (opciones.error_sin_lector) ::dup2(sin_lector[1], 2);
      ::close(sin_lector[1]);
    }
    if (opciones.limite_archivo) {
      const rlimit limite = {opciones.limite_archivo.value(), opciones.limite_archivo.value()};
      if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) _exit(126);
    }
    // As a shell starts it: a write to a pipe without a reader or beyond the
    // file size limit raises its signal.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    if (!opciones.directorio.empty() && ::chdir(opciones.directorio.c_str()) != 0) _exit(126);
    if (opciones.entorno)
      ::execve(args[0], args.data(), entorno.data());
    else
      ::execv(args[0], args.data());
    _exit(127);
  }
  ::close(tubo_salida[1]);
  ::close(tubo_error[1]);
  ResultadoProceso r;
  pollfd fds[2] = {{tubo_salida[0], POLLIN, 0}, {tubo_error[0], POLLIN, 0}};
  std::string* destino[2] = {&r.salida, &r.error};
  int abiertos = 2;
  while (abiertos > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        destino[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --abiertos;
      }
    }
  }
  int estado = 0;
  while (::waitpid(pid, &estado, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid");
  if (WIFEXITED(estado)) r.estado = WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) r.senal = WTERMSIG(estado);
  return r;
}

DirectorioTemporal::DirectorioTemporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "zv-prueba-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp");
  ruta_ = plantilla;
}

DirectorioTemporal::~DirectorioTemporal() {
  std::error_code ec;
  std::filesystem::remove_all(ruta_, ec);
}

std::string DirectorioTemporal::en(const std::string& nombre) const { return ruta_ + "/" + nombre; }

std::string DirectorioTemporal::escribir(const std::string& nombre, const std::string& bytes) const {
  const std::string ruta = en(nombre);
  escribir_archivo(ruta, bytes);
  return ruta;
}

std::vector<std::string> DirectorioTemporal::nombres() const { return nombres_en(ruta_); }

std::vector<std::string> nombres_en(const std::string& directorio) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(directorio))
    r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

void escribir_archivo(const std::string& ruta, const std::string& datos) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
  f.close();
  if (!f) throw std::runtime_error("no se pudo escribir " + ruta);
}

std::string leer_archivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f.good()) throw std::runtime_error("no se pudo leer " + ruta);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool existe(const std::string& ruta) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(ruta, ec));
}

}  // namespace zovezodid::prueba
