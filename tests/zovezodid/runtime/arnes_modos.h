#pragma once

// Runs the socket-mode routines on this machine (x86-64). Their import
// slots hold functions of the test with the Windows calling convention, one
// per Windows function; the routines they build on (w19a_aceptar,
// w18a_cerrar, w18b_conectar) are stand-ins that hand their stacked
// arguments to a handler of the test; `fatal` and `xh_alloc` are stubs of the
// harness. r14 points at a runtime context whose stack limit the test sets.
//
//   ArnesModos h;
//   h.socket_table()[44] = 0x1235;           // socket 300 is the SOCKET 0x1234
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

namespace prueba_modos {

struct V {
  uint64_t carga = 0, etiqueta = 0;
  bool operator==(const V&) const = default;
};
void PrintTo(const V& v, std::ostream* os);

inline V entero(int64_t x) { return V{static_cast<uint64_t>(x), 2}; }

enum Fin { kValor = 0, kFatal = 1 };

struct Resultado {
  int fin = -1;
  V valor;
  bool registros_intactos = false;  // rbx, rbp, r13, r14, r15 as before
  uint64_t asignado = 0;            // bytes taken from the heap (xh_alloc adds 32 and rounds up to 16)
};

// One call: its slot, and either the first six arguments of a Windows
// function or the stacked arguments of a stand-in routine (source order).
struct Llamada {
  std::string iat;
  uint64_t a[6] = {};
  std::vector<V> valores;
};

using Manejador = std::function<uint64_t(const Llamada&)>;

class ArnesModos {
 public:
  ArnesModos();
  ~ArnesModos();
  ArnesModos(const ArnesModos&) = delete;
  ArnesModos& operator=(const ArnesModos&) = delete;

  // The handler of a slot: an iat_ name, or the name of a stand-in routine.
  void en(std::string_view iat, Manejador m);

  Resultado llamar(std::string_view rutina, const std::vector<V>& argumentos);

  // An arreglo of the values, owned by the harness.
  V arreglo(const std::vector<V>& valores);
  struct Arreglo {
    uint64_t cuenta = 0, capacidad = 0;
    bool datos_en_linea = false;
    std::vector<V> elementos;
  };
  static Arreglo leer_arreglo(V arreglo);

  uint64_t* fd_table() const;
  uint64_t* socket_table() const;
  uint8_t* socket_refused() const;

  // The stack limit the routines find at [r14 - 0x38].
  uint64_t limite_pila = 0;
  // The stack pointer at the routine's entry in the last call (the same in
  // every call with as many arguments).
  uint64_t rsp_entrada = 0;
  // What GetLastError and WSAGetLastError answer by default.
  uint32_t ultimo_error = 0;
  uint32_t ultimo_wsa = 0;

  std::vector<Llamada> llamadas;
  std::vector<std::string> inesperadas;
  int desalineadas = 0;  // Windows calls made with a misaligned stack
  std::vector<std::string> secuencia() const;

  uint64_t despachar(int slot, const uint64_t* a);

 private:
  std::map<std::string, Manejador, std::less<>> manejadores_;
  std::map<std::string, int64_t, std::less<>> etiquetas_;
  void* codigo_ = nullptr;
  size_t tamano_ = 0;
  uint8_t* heap_ = nullptr;
  uint64_t contexto_[8] = {};
  std::deque<std::string> propias_;
};

}  // namespace prueba_modos
