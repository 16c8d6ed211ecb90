#pragma once

// The core of the in-process harnesses: runtime routines assembled with stubs
// of `fatal`, `win_exit` and `xh_alloc` (a bump allocator over a heap of its
// own), run on this machine (x86-64) with functions of the test in their
// import slots, each standing for one Windows function, and stand-in
// routines that hand their stacked arguments to a handler of the test.
//
//   OpcionesArnes o;
//   o.slots = {"iat_lasterror", "iat_shutdown"};
//   o.rutinas = [](BufferCodigo& b) { emitir_w110f_cerrar_conexion(b); };
//   o.tablas = {{"socket_table", 2048}};
//   NucleoArnes h(std::move(o));
//   h.en("iat_shutdown", [](const Llamada& c) { return 0; });
//   Resultado r = h.llamar("w110f_cerrar_conexion", {entero(300), entero(2)});
//
// Unhandled calls are recorded in `inesperadas` and return 0.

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
  uint32_t estado_salida = 0;       // ecx at win_exit
  bool registros_intactos = false;  // rbx, rbp, r13, r14, r15 as before
  uint64_t asignado = 0;            // bytes taken from the heap (xh_alloc adds 32 and rounds up to 16)
};

// One call: its slot, and either the first eight arguments of a Windows
// function (the ones beyond the function's own are whatever the caller's
// frame held) or the stacked arguments of a stand-in routine (source order).
struct Llamada {
  std::string iat;
  uint64_t a[8] = {};
  std::vector<V> valores;
};

using Manejador = std::function<uint64_t(const Llamada&)>;

// UTF-8 and UTF-16 of the test's texts (strict: no overlong forms, lone
// surrogates or values above 0x10FFFF); false for a text that is not.
bool decodificar_utf8(std::string_view s, std::u16string& out);
bool codificar_utf8(std::u16string_view s, std::string& out);
std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view texto);

struct TablaArnes {
  std::string nombre;
  size_t bytes = 0;
};

struct SustitutoArnes {
  std::string nombre;  // the routine's label; its handler goes by this name
  int argumentos = 0;
};

struct OpcionesArnes {
  std::vector<std::string> slots;  // import slots, at most 64
  std::vector<SustitutoArnes> sustitutos;
  std::function<void(zovezodid::BufferCodigo&)> rutinas;  // the routines under test
  std::vector<TablaArnes> tablas;  // zeroed data, in order, after the slots
  // r14 at the call: the gc_meta word of a runtime context whose first of
  // the seven words below it is limite_pila, or else a sentinel.
  bool contexto = false;
  size_t heap = size_t{16} << 20;
};

class NucleoArnes {
 public:
  explicit NucleoArnes(OpcionesArnes opciones);
  ~NucleoArnes();
  NucleoArnes(const NucleoArnes&) = delete;
  NucleoArnes& operator=(const NucleoArnes&) = delete;

  // The handler of a slot: an iat_ name, or the name of a stand-in routine.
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
  // The UTF-16 text at an address (up to its 0 unit).
  static std::u16string texto16(uint64_t direccion);

  // The address of a label of the code (a table).
  char* direccion(std::string_view etiqueta) const;

  // limite_pila of the runtime context (0: every stack pointer passes).
  uint64_t limite_pila = 0;
  // The stack pointer at the entry of the last routine called.
  uint64_t pila_entrada = 0;
  // The ninth and tenth arguments of the Windows call being made.
  uint64_t noveno = 0, decimo = 0;

  uint32_t ultimo_error = 0;
  std::vector<Llamada> llamadas;
  bool registrar = true;  // whether calls go to `llamadas`
  std::vector<std::string> inesperadas;
  int desalineadas = 0;  // Windows calls made with a misaligned stack

  // The slots whose calls were made, in order.
  std::vector<std::string> secuencia() const;

  // Used by the trampolines of the import slots.
  uint64_t despachar(int slot, const uint64_t* a);

 private:
  OpcionesArnes opciones_;
  std::vector<std::string> nombres_;  // slots, then stand-ins
  std::map<std::string, Manejador, std::less<>> manejadores_;
  std::map<std::string, int64_t, std::less<>> etiquetas_;
  void* codigo_ = nullptr;
  size_t tamano_ = 0;
  uint8_t* heap_ = nullptr;
  std::deque<std::string> propias_;
};

// Expects that a call that returned kept the registers, that every Windows
// call had the stack aligned and that none went to a slot without a handler.
void esperar_limpia(const NucleoArnes& h, const Resultado& r, const std::string& caso = {});

}  // namespace prueba_sistema
