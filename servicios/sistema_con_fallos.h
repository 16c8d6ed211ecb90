#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "servicios/sistema_operativo.h"

namespace servicios {

// The operations of the layer that can be made to fail.
enum class Operacion {
  w16d_sistema,
  w16c_cwd,
  w16a_monotonico,
  w13_fs_22,
  w13_fs_23,
  w13_fs_24,
  w14b_estado,
  w14c_listar,
  w110n_permisos_ruta,
  w15b_abrir,
  w15b_cerrar,
  w15c_leer,
  w15c_escribir,
  w15d_sincronizar,
  w17b_iniciar17,
  w17b_esperar17,
};
inline constexpr size_t kNumOperaciones = 16;

// A layer over another one that answers chosen calls itself instead of
// passing them on, and can cut reads and writes into small pieces. Calls are
// counted per operation; a rule names calls by their number counted from the
// moment the rule is made (1: the next call). The contract of every
// operation is checked as in any layer.
//
// An injected answer is returned as it stands: for the operations that answer
// a number it is that number (a negative code, or for w15c_escribir any count
// at all); for those that answer a value with a code it is the code, and 0
// gives an empty value (for w15c_leer the end of the file).
class SistemaConFallos : public SistemaOperativo {
 public:
  explicit SistemaConFallos(SistemaOperativo& interno);

  // The n-th call of the operation from now answers `respuesta`.
  void fallar(Operacion op, int64_t respuesta, int64_t n = 1);
  // Every call of the operation from the n-th on answers `respuesta`.
  void fallar_desde(Operacion op, int64_t respuesta, int64_t n = 1);
  // Each read passed on asks for at most n bytes; 0 lifts the limit.
  void limitar_lecturas(int64_t n);
  // Each write passed on carries at most the first n bytes; 0 lifts the limit.
  void limitar_escrituras(int64_t n);
  // Drops every rule and limit; the counts stay.
  void quitar_fallos();

  // Calls of the operation that reached this layer so far.
  int64_t llamadas(Operacion op) const;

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

  // Counts one call of the operation and gives the answer a rule sets for it.
  std::optional<int64_t> respuesta_para(Operacion op);

  SistemaOperativo& interno_;

 private:
  struct Regla {
    int64_t desde;
    int64_t hasta;
    int64_t respuesta;
  };

  std::array<std::vector<Regla>, kNumOperaciones> reglas_;
  std::array<int64_t, kNumOperaciones> llamadas_{};
  int64_t limite_lectura_ = 0;
  int64_t limite_escritura_ = 0;
};

}  // namespace servicios
