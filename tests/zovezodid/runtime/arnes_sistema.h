#pragma once

// Runs the system-native routines on this machine (x86-64). Their import
// slots hold functions of the test with the Windows calling convention, each
// standing for one Windows function; `fatal`, `win_exit` and `xh_alloc` are
// stubs of the harness (a bump allocator over a heap of its own).
//
//   ArnesSistema h;                          // every family, assembled once
//   h.en("iat_mkdir", [&](const Llamada& c) { h.ultimo_error = 183; return 0; });
//   Resultado r = h.llamar("w13_fs:22", {h.cadena("dir")});
//   EXPECT_EQ(r.valor, entero(-183));
//
// Unhandled Windows calls are recorded in `inesperadas` and return 0.
// MultiByteToWideChar, WideCharToMultiByte, GetLastError, VirtualAlloc and
// VirtualFree have working defaults (strict UTF-8 and UTF-16, the error in
// ultimo_error, heap memory).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/x64/buffer.h"

namespace prueba_sistema {

struct V {
  uint64_t carga = 0, etiqueta = 0;
  bool operator==(const V&) const = default;
};
void PrintTo(const V& v, std::ostream* os);

inline V nulo() { return V{0, 0}; }
inline V entero(int64_t x) { return V{static_cast<uint64_t>(x), 2}; }
inline V booleano(bool b) { return V{b ? 1u : 0u, 1}; }
inline V real_bits(uint64_t bits) { return V{bits, 5}; }

enum Fin { kValor = 0, kFatal = 1, kSalida = 2 };

struct Resultado {
  int fin = -1;
  V valor;
  uint32_t estado_salida = 0;   // ecx at win_exit
  bool registros_intactos = false;  // rbx, rbp, r13, r14, r15 as before
  uint64_t asignado = 0;        // bytes the routine took from the heap
};

// One Windows call: its slot and its first eight arguments (the ones beyond
// the function's own are whatever the caller's frame held).
struct Llamada {
  std::string iat;
  uint64_t a[8] = {};
};

using Manejador = std::function<uint64_t(const Llamada&)>;

// UTF-8 and UTF-16 of the test's texts.
std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view texto);

class ArnesSistema {
 public:
  // `extra` appends further routines of the test after the families.
  explicit ArnesSistema(const std::function<void(zovezodid::BufferCodigo&)>& extra = {});
  ~ArnesSistema();
  ArnesSistema(const ArnesSistema&) = delete;
  ArnesSistema& operator=(const ArnesSistema&) = delete;

  // The handler of one import slot (replacing the default one).
  void en(std::string_view iat, Manejador m);

  // Calls the routine with the values pushed in order; with desalinear the
  // stack pointer at the call is 8 bytes off its usual alignment.
  Resultado llamar(std::string_view rutina, const std::vector<V>& argumentos, bool desalinear = false);

  // A cadena record (length, bytes, newline) owned by the harness.
  V cadena(std::string_view texto);
  // An arreglo of the given values owned by the harness.
  V arreglo(const std::vector<V>& valores);

  // Reading results.
  static std::string texto(V cadena);
  static uint8_t byte_tras(V cadena);  // the byte after the text
  struct Arreglo {
    uint64_t cuenta = 0, capacidad = 0;
    bool datos_en_linea = false;
    std::vector<V> elementos;
  };
  static Arreglo leer_arreglo(V arreglo);

  // path_scratch (4096 UTF-16 units) and fd_table (256 words).
  char16_t* path_scratch() const;
  uint64_t* fd_table() const;
  // socket_table (256 words), socket_init (one word), socket_refused (256 bytes).
  uint64_t* socket_table() const;
  uint64_t* socket_init() const;
  uint8_t* socket_refused() const;
  // The UTF-16 text at an address (up to its 0 unit).
  static std::u16string texto16(uint64_t direccion);

  // State of the default handlers and the record of calls.
  uint32_t ultimo_error = 0;
  std::vector<Llamada> llamadas;
  bool registrar = true;  // whether calls go to `llamadas`
  std::vector<std::string> inesperadas;
  int buffers_vivos = 0;  // VirtualAlloc without VirtualFree
  int desalineadas = 0;   // Windows calls made with a misaligned stack

  // The slots whose calls were made, in order.
  std::vector<std::string> secuencia() const;

  // Used by the trampolines of the import slots.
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
