#pragma once

// A layer that makes the real Linux one look like the Windows build, so that
// the Windows branches of the library run on real files: the system facts
// say Windows on x86_64, the paths "C:/..." are those below a real
// directory, an existing name is -183 for a directory and -80 for a file,
// the mode change refuses every mode but 0444 and 0666 with -50, and a
// status shows 0o666 for a file and 0o777 for a directory.

#include <string>
#include <string_view>

#include "servicios/codigos.h"
#include "servicios/sistema_con_fallos.h"

class SistemaComoWindows : public servicios::SistemaConFallos {
 public:
  // `unidad` is the real directory that stands for C:/ (no final "/").
  SistemaComoWindows(servicios::SistemaOperativo& interno, std::string unidad)
      : SistemaConFallos(interno), unidad_(std::move(unidad) + "/") {}

 protected:
  servicios::Resultado<std::string> hacer_w16d_sistema(int64_t n) override {
    if (n == 0) return {.valor = "Windows"};
    if (n == 4) return {.valor = "x86_64"};
    return SistemaConFallos::hacer_w16d_sistema(n);
  }
  int64_t hacer_w13_fs_22(std::string_view ruta) override {
    int64_t r = SistemaConFallos::hacer_w13_fs_22(real(ruta));
    return r == servicios::kYaExiste ? servicios::kYaExisteWindows : r;
  }
  int64_t hacer_w13_fs_23(std::string_view ruta) override {
    return SistemaConFallos::hacer_w13_fs_23(real(ruta));
  }
  int64_t hacer_w13_fs_24(std::string_view ruta) override {
    return SistemaConFallos::hacer_w13_fs_24(real(ruta));
  }
  servicios::Resultado<servicios::EstadoArchivo> hacer_w14b_estado(std::string_view ruta) override {
    auto r = SistemaConFallos::hacer_w14b_estado(real(ruta));
    if (r.ok())
      r.valor.modo =
          (r.valor.modo & servicios::kTipoArchivo) |
          ((r.valor.modo & servicios::kTipoArchivo) == servicios::kTipoDirectorio ? 0777 : 0666);
    return r;
  }
  servicios::Resultado<std::vector<std::string>> hacer_w14c_listar(std::string_view ruta) override {
    return SistemaConFallos::hacer_w14c_listar(real(ruta));
  }
  int64_t hacer_w110n_permisos_ruta(std::string_view ruta, int64_t modo) override {
    if (modo != 0444 && modo != 0666) return servicios::kPlataformaNoSoportada;
    return SistemaConFallos::hacer_w110n_permisos_ruta(real(ruta), modo);
  }
  int64_t hacer_w15b_abrir(std::string_view ruta, int64_t modo) override {
    int64_t r = SistemaConFallos::hacer_w15b_abrir(real(ruta), modo);
    return r == servicios::kYaExiste ? servicios::kArchivoExisteWindows : r;
  }

 private:
  // C:/x (any letter case of the drive) is unidad/x; other paths stay.
  std::string real(std::string_view ruta) const {
    if (ruta.size() >= 3 && (ruta[0] == 'C' || ruta[0] == 'c') && ruta.substr(1, 2) == ":/")
      return unidad_ + std::string(ruta.substr(3));
    return std::string(ruta);
  }

  std::string unidad_;
};
