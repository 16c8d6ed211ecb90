#pragma once

// Runs the routines of child processes, pipes and signals on this machine
// (x86-64) with functions of the test in their import slots, each standing
// for one Windows function, like arnes_sistema.h does for the other system
// natives. `fatal` and `xh_alloc` are stubs of the harness; r14 points at a
// runtime context whose limite_pila the test sets.
//
//   ArnesProcesos h;
//   h.en("iat_createproc", [&](const Llamada& c) { ...; return 1; });
//   Resultado r = h.llamar("w17b_iniciar17", {h.cadena("p.exe"), h.arreglo({}), h.arreglo({...})});
//
// Unhandled Windows calls are recorded in `inesperadas` and return 0.
// MultiByteToWideChar (valid UTF-8 only), GetLastError and GetStdHandle
// (handles 0x100 - d) have working defaults.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"

namespace prueba_sistema {

class ArnesProcesos {
 public:
  ArnesProcesos();
  ~ArnesProcesos();
  ArnesProcesos(const ArnesProcesos&) = delete;
  ArnesProcesos& operator=(const ArnesProcesos&) = delete;

  void en(std::string_view iat, Manejador m);
  Resultado llamar(std::string_view rutina, const std::vector<V>& argumentos);

  V cadena(std::string_view texto);
  V arreglo(const std::vector<V>& valores);
  static ArnesSistema::Arreglo leer_arreglo(V v) { return ArnesSistema::leer_arreglo(v); }

  char16_t* path_scratch() const;
  uint64_t* fd_table() const;
  uint64_t* proc_table() const;  // 256 entries of two words

  // limite_pila of the runtime context (0: every stack pointer passes).
  uint64_t limite_pila = 0;
  // The stack pointer at the entry of the last routine called.
  uint64_t pila_entrada = 0;

  // The ninth and tenth arguments of the Windows call being made (those of
  // CreateProcessW are the start-up information and the process record).
  uint64_t noveno = 0, decimo = 0;

  uint32_t ultimo_error = 0;
  std::vector<Llamada> llamadas;
  std::vector<std::string> inesperadas;
  int desalineadas = 0;
  std::vector<std::string> secuencia() const;

  uint64_t despachar(int slot, const uint64_t* a);

 private:
  std::map<std::string, Manejador, std::less<>> manejadores_;
  std::map<std::string, int64_t, std::less<>> etiquetas_;
  void* codigo_ = nullptr;
  size_t tamano_ = 0;
  uint8_t* heap_ = nullptr;
  std::deque<std::string> propias_;
};

}  // namespace prueba_sistema
