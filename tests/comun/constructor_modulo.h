#pragma once

// Writes .zpc p-code files for tests.
//
//   ConstructorModulo m(10);                      // p-code level 1.10
//   uint32_t k = m.cadena("hola");                // constant index
//   uint32_t g = m.funcion("g", 1, 1);            // function index (1, 2, ...)
//   m.cuerpo(g).op("LOAD_LOCAL", 0).op("RET");
//   m.principal().op("PUSH_CONST", k).op("CALL", g, 1)
//       .op("CALL_NATIVE", 0, 1).op("POP").op("PUSH_NULO").op("RET");
//   std::string bytes = m.bytes();
//
// The main function is function 0 and its region is laid out last, after
// functions 1, 2, ... in index order, as the loader expects. Jump targets can
// be labels of the same function (etiqueta / salto), resolved to absolute
// instruction indices when the file is laid out.
//
// For broken files take archivo(), change any field (counts, regions,
// constants, trailing bytes ...) and call its bytes(); or cut bytes() short.
//
// desde_texto() reads the same module from a small text form (level 1.10
// unless a version line says otherwise):
//
//   version 10
//   entero -7            # constant 0
//   real 2.5             # constant 1 (also: real_bits 0x7FF0000000000000)
//   cadena "hola\n"      # constant 2 (escapes \n \t \r \0 \\ \" \xHH)
//   global contador      # names may also be quoted: global "a b"
//   funcion doble 1 1    # name, parametros, locales: function 1
//     LOAD_LOCAL 0
//     DUP
//     ADD
//     RET
//   principal 0          # locales of function 0 (optionally a name after it)
//     PUSH_CONST 0
//     CALL doble 1       # a function operand may be given by name
//     JMP_FALSO @fin
//     PUSH_NULO
//     POP
//   @fin:
//     PUSH_NULO
//     RET
//
// An instruction line is an opcode name and up to three numbers (a, b,
// linea); a number may be decimal or 0x hexadecimal, a label @name of the
// current function, or a function name. Faults in the text throw
// std::invalid_argument naming the line.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/pcode/modulo.h"

namespace zovezodid::prueba {

// A .zpc file field by field, written exactly as held.
struct ArchivoPcode {
  std::string firma = std::string("QUIRPC\x01", 7);
  uint8_t version_menor = 10;
  // The counts written in the header; unset: the size of the list.
  std::optional<uint32_t> conteo_constantes;
  std::optional<uint32_t> conteo_globales;
  std::optional<uint32_t> conteo_funciones;
  std::optional<uint32_t> conteo_instrucciones;
  std::vector<std::string> constantes;  // each entry as stored: kind byte, content
  std::vector<std::string> globales;    // names, each written as length and bytes
  std::vector<FuncionPcode> funciones;  // name as above, then the four fields
  std::vector<InstruccionPcode> instrucciones;  // opcode written as one byte
  std::string sobrantes;                        // bytes after the last record

  std::string bytes() const;
};

// Stored constant entries, for ArchivoPcode::constantes.
std::string constante_entero(int64_t valor);
std::string constante_real(double valor);
std::string constante_real_bits(uint64_t bits);
std::string constante_cadena(std::string_view texto);

// Little-endian bytes.
std::string bytes_u32(uint32_t valor);
std::string bytes_u64(uint64_t valor);

// The instructions of one function.
class CuerpoFuncion {
 public:
  // An instruction by opcode name ("PUSH_CONST"); throws for an unknown name.
  CuerpoFuncion& op(std::string_view nombre, uint32_t a = 0, uint32_t b = 0, uint32_t linea = 0);
  // An instruction by number (any byte, for invalid opcodes).
  CuerpoFuncion& op(int opcode, uint32_t a = 0, uint32_t b = 0, uint32_t linea = 0);
  // Names the position of the next instruction of this function.
  CuerpoFuncion& etiqueta(const std::string& nombre);
  // An instruction whose a is the absolute index of a label of this function.
  CuerpoFuncion& salto(std::string_view nombre_op, const std::string& etiqueta, uint32_t b = 0,
                       uint32_t linea = 0);
  // An instruction whose a is the absolute index of the k-th instruction of
  // this function (k may be its size: the index just past its region).
  CuerpoFuncion& salto_relativo(std::string_view nombre_op, uint32_t k);

  uint32_t tamano() const { return static_cast<uint32_t>(instrucciones_.size()); }

  std::string nombre;
  uint32_t parametros = 0;
  uint32_t locales = 0;

 private:
  friend class ConstructorModulo;
  struct Pendiente {
    InstruccionPcode ins;
    std::optional<std::string> etiqueta;  // a := label
    std::optional<uint32_t> relativo;     // a := inicio + relativo
  };
  std::vector<Pendiente> instrucciones_;
  std::vector<std::pair<std::string, uint32_t>> etiquetas_;
};

class ConstructorModulo {
 public:
  explicit ConstructorModulo(int version_menor = 10);

  void version(int version_menor) { version_menor_ = version_menor; }
  int version() const { return version_menor_; }

  // Each returns the new constant's index.
  uint32_t entero(int64_t valor);
  uint32_t real(double valor);
  uint32_t real_bits(uint64_t bits);
  uint32_t cadena(std::string_view texto);

  // Returns the new global's index.
  uint32_t global(const std::string& nombre);

  // A new function after the existing ones; returns its index (1, 2, ...).
  uint32_t funcion(const std::string& nombre, uint32_t parametros, uint32_t locales);

  // Function 0, the main function (named "principal", no parameters and no
  // locals until changed).
  CuerpoFuncion& principal() { return cuerpos_[0]; }
  CuerpoFuncion& cuerpo(uint32_t indice) { return cuerpos_.at(indice); }
  uint32_t num_funciones() const { return static_cast<uint32_t>(cuerpos_.size()); }

  // The file laid out; labels resolved (an unknown label throws).
  ArchivoPcode archivo() const;
  std::string bytes() const { return archivo().bytes(); }

 private:
  int version_menor_;
  std::vector<std::string> constantes_;
  std::vector<std::string> globales_;
  std::deque<CuerpoFuncion> cuerpos_;
};

// Reads the text form described above.
ConstructorModulo desde_texto(std::string_view texto);

// Shorthand: the bytes of the module of a text.
std::string modulo_de_texto(std::string_view texto);

// The text-form constant of a cadena: the bytes in double quotes, every byte
// that is not plain ASCII, and every " and \, written as \xHH.
std::string literal_cadena(std::string_view bytes);

}  // namespace zovezodid::prueba
