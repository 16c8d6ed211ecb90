#pragma once

#include <sys/types.h>

#include <array>

#include "servicios/sistema_operativo.h"

namespace servicios {

// The operating-system layer on Linux. Negative codes are minus the system's
// error number wherever the layer has no fixed code of its own (-4, -6, -50,
// -75, -122, -206). Every descriptor it opens is close-on-exec; its
// descriptors 3 to 255 map onto real ones, and it holds up to 256 children
// until they are waited for. Descriptors still open are closed when the layer
// is destroyed. A standard descriptor missing when the program starts, or
// closed through a layer, answers -6 and keeps its number held by a
// placeholder, so that no file takes it.
class SistemaLinux final : public SistemaOperativo {
 public:
  SistemaLinux();
  ~SistemaLinux() override;
  SistemaLinux(const SistemaLinux&) = delete;
  SistemaLinux& operator=(const SistemaLinux&) = delete;

 protected:
  Resultado<std::string> hacer_w16d_sistema(int64_t n) override;
  std::optional<std::string> hacer_w16b_entorno(std::string_view nombre) override;
  Resultado<std::string> hacer_w16c_cwd() override;
  int64_t hacer_w16a_monotonico() override;
  int64_t hacer_w17a_pid() override;
  int64_t hacer_w13_fs_22(std::string_view ruta) override;
  int64_t hacer_w13_fs_23(std::string_view ruta) override;
  int64_t hacer_w13_fs_24(std::string_view ruta) override;
  Resultado<EstadoArchivo> hacer_w14b_estado(std::string_view ruta) override;
  Resultado<std::vector<std::string>> hacer_w14c_listar(std::string_view ruta) override;
  int64_t hacer_w110n_permisos_ruta(std::string_view ruta, int64_t modo) override;
  int64_t hacer_w15b_abrir(std::string_view ruta, int64_t modo) override;
  int64_t hacer_w15b_cerrar(int64_t descriptor) override;
  Resultado<std::string> hacer_w15c_leer(int64_t descriptor, int64_t maximo) override;
  int64_t hacer_w15c_escribir(int64_t descriptor, std::string_view datos) override;
  int64_t hacer_w15d_sincronizar(int64_t descriptor) override;
  int64_t hacer_w17b_iniciar17(std::string_view programa,
                               const std::vector<std::string>& argumentos,
                               const Descriptores& descriptores) override;
  int64_t hacer_w17b_esperar17(int64_t pid) override;

 private:
  // The real descriptor behind one of ours, -1 when it is not open.
  int real(int64_t descriptor) const;

  // Real descriptor of each of ours from 3 on, -1 for a free one; 0 to 2 are
  // the standard handles of the process, the same for every layer.
  std::array<int, 256> descriptores_;
  // Children started and not yet waited for; 0 marks a free entry.
  std::array<pid_t, 256> hijos_{};
};

}  // namespace servicios
