/*
 * Assembles the text in two passes over one Ensamblador. The first, leer, cuts lines into
 * statements and collects functions, labels, named constants and unresolved instructions. The
 * second, escribir, fixes where each function's code starts, resolves the operands, which also
 * builds the constant table, and only then writes the bytes. Names can therefore be used before
 * the text defines them. The first failure stops the work and travels up as a value until
 * ensamblar turns it into a message.
 */
#include "zovezodid/runtime/realbits/texto_pcode.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "zovezodid/tabla_nativas.h"
#include "zovezodid/pcode/opcodes.h"

namespace zovezodid::texto_pcode {

namespace {

// One token of an instruction: a word (name or number) or a quoted text.
struct Pieza {
  std::string texto;
  // Keeps a quoted "12" apart from the number 12: numero refuses quoted tokens, and as an operand
  // one does not match a local, label or function name.
  bool cita = false;
};

// Operands stay as tokens until escribir, since a label or callee may appear further down the
// text.
struct Instruccion {
  int opcode = 0;
  std::vector<Pieza> operandos;
  uint32_t linea = 0;
};

struct Funcion {
  std::string nombre;
  std::vector<std::string> locales;  // parameters first
  uint32_t parametros = 0;
  std::vector<Instruccion> codigo;
  // Indexes are relative to this function; operando_a adds the function's start to make them
  // absolute.
  std::map<std::string, uint32_t> etiquetas;  // label -> index in codigo
  // Lines count from 1, so 0 marks a main function that has not been declared yet.
  uint32_t linea = 0;
};

// Failure of one line; carried out of the parser as a value.
struct Fallo {
  uint32_t linea;
  std::string mensaje;
};

// Appends v with the low byte first: 0x01020304 becomes 04 03 02 01.
void u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The low half goes first, so the eight bytes together are little-endian too.
void u64(std::string& s, uint64_t v) {
  u32(s, static_cast<uint32_t>(v));
  u32(s, static_cast<uint32_t>(v >> 32));
}

// The signs let numbers such as -5 be one token, and the angle brackets do the same for
// <principal>. The colon is left to partir.
bool es_nombre(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '<' || c == '>' || c == '-' || c == '+';
}

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits one line into statements (split by ';') of tokens, dropping the
// comment. Texts keep '#' and ';'.
std::optional<std::string> partir(std::string_view linea, std::vector<std::vector<Pieza>>& frases) {
  // One empty statement exists from the start, so back() is valid for the first token. Blank lines
  // and doubled semicolons leave empty statements, which frase ignores.
  frases.assign(1, {});
  size_t i = 0;
  while (i < linea.size()) {
    const char c = linea[i];
    // Reached only between tokens, because the quote branch below consumes a whole text, including
    // any '#' or ';' in it.
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == ';') {
      frases.emplace_back();
      ++i;
    } else if (c == '"') {
      Pieza p{"", true};
      ++i;
      for (;;) {
        if (i >= linea.size()) return "texto sin cerrar";
        char d = linea[i++];
        if (d == '"') break;
        if (d != '\\') {
          p.texto += d;
          continue;
        }
        if (i >= linea.size()) return "escape incompleto";
        d = linea[i++];
        switch (d) {
          case 'n': p.texto += '\n'; break;
          case 't': p.texto += '\t'; break;
          case 'r': p.texto += '\r'; break;
          case '0': p.texto += '\0'; break;
          case '\\': p.texto += '\\'; break;
          case '"': p.texto += '"'; break;
          case 'x': {
            // The length test must come first, as it keeps the two digit reads inside the line.
            if (i + 2 > linea.size() || valor_hex(linea[i]) < 0 || valor_hex(linea[i + 1]) < 0)
              return "escape \\x sin dos cifras";
            // For \x4F this gives 4 * 16 + 15 = 79.
            p.texto += static_cast<char>(valor_hex(linea[i]) * 16 + valor_hex(linea[i + 1]));
            i += 2;
            break;
          }
          default: return std::string("escape desconocido \\") + d;
        }
      }
      frases.back().push_back(std::move(p));
    } else if (es_nombre(c) || c == ':') {
      // A colon stays in the token, so "fin:" arrives whole. A label needs a statement of its own:
      // "fin:; POP" works, while "fin: POP" is two tokens and is refused.
      Pieza p;
      while (i < linea.size() && (es_nombre(linea[i]) || linea[i] == ':')) p.texto += linea[i++];
      frases.back().push_back(std::move(p));
    } else {
      return std::string("caracter inesperado '") + c + "'";
    }
  }
  return std::nullopt;
}

// Reads a signed decimal that must fill the whole token, so "12a" and values beyond 64 bits give
// nothing. The plus sign is skipped by hand because from_chars does not accept one.
std::optional<int64_t> numero(const Pieza& p) {
  if (p.cita || p.texto.empty()) return std::nullopt;
  int64_t v = 0;
  const char* ini = p.texto.data();
  const char* fin = ini + p.texto.size();
  if (*ini == '+') ++ini;
  const auto r = std::from_chars(ini, fin, v);
  if (r.ec != std::errc() || r.ptr != fin) return std::nullopt;
  return v;
}

std::optional<uint32_t> numero_u32(const Pieza& p) {
  const auto v = numero(p);
  if (!v || *v < 0 || *v > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// Holds the state shared by both passes. Call leer first and escribir once after it succeeds: a
// second escribir would append the constants again.
class Ensamblador {
 public:
  std::optional<Fallo> leer(std::string_view texto);
  std::optional<Fallo> escribir(std::string& salida);

 private:
  std::optional<Fallo> frase(std::vector<Pieza>& piezas, uint32_t linea);
  std::optional<Fallo> operando_a(const Funcion& f, const Instruccion& ins, uint32_t inicio,
                                  uint32_t& a, uint32_t& b);

  int version_ = -1;
  std::map<std::string, Pieza> constantes_con_nombre_;
  std::vector<Funcion> funciones_;  // funciones_[0] is the main function
  // An index rather than a pointer, because funciones_ may reallocate when a function is added.
  std::optional<size_t> actual_;
  // Stays empty during leer; operando_a fills it, with num_constantes_ counting the entries.
  std::string constantes_;  // stored constant entries
  uint32_t num_constantes_ = 0;
};

std::optional<Fallo> Ensamblador::leer(std::string_view texto) {
  // Slot 0 is reserved for the main function, so it may stand anywhere in the text while the
  // others are numbered from 1.
  funciones_.assign(1, Funcion{});
  uint32_t linea = 0;
  size_t pos = 0;
  while (pos <= texto.size()) {
    size_t fin = texto.find('\n', pos);
    if (fin == std::string_view::npos) fin = texto.size();
    ++linea;
    std::vector<std::vector<Pieza>> frases;
    if (auto e = partir(texto.substr(pos, fin - pos), frases)) return Fallo{linea, *e};
    for (auto& f : frases)
      if (auto e = frase(f, linea)) return e;
    pos = fin + 1;
  }
  if (version_ < 0) return Fallo{linea, "falta la version"};
  if (funciones_[0].linea == 0) return Fallo{linea, "falta la funcion principal"};
  return std::nullopt;
}

std::optional<Fallo> Ensamblador::frase(std::vector<Pieza>& p, uint32_t linea) {
  if (p.empty()) return std::nullopt;
  if (p[0].cita) return Fallo{linea, "una linea no empieza por un texto"};
  const std::string& cabeza = p[0].texto;
  auto contar = [&](size_t n) -> std::optional<Fallo> {
    if (p.size() != n) return Fallo{linea, cabeza + ": numero de operandos"};
    return std::nullopt;
  };

  // A lone ':' is not a label and falls through to the opcode lookup.
  if (cabeza.size() > 1 && cabeza.back() == ':') {
    if (auto e = contar(1)) return e;
    if (!actual_) return Fallo{linea, "etiqueta fuera de funcion"};
    Funcion& f = funciones_[*actual_];
    const std::string nombre = cabeza.substr(0, cabeza.size() - 1);
    // The label takes the index of the next instruction to be read. Names need to be unique only
    // within their function.
    if (!f.etiquetas.emplace(nombre, static_cast<uint32_t>(f.codigo.size())).second)
      return Fallo{linea, "etiqueta repetida: " + nombre};
    return std::nullopt;
  }
  if (cabeza == "version") {
    if (auto e = contar(2)) return e;
    const auto v = numero(p[1]);
    if (!v || *v < 0 || *v > 10) return Fallo{linea, "version invalida"};
    if (version_ >= 0) return Fallo{linea, "version repetida"};
    version_ = static_cast<int>(*v);
    return std::nullopt;
  }
  if (cabeza == "const") {
    if (auto e = contar(3)) return e;
    if (p[1].cita) return Fallo{linea, "nombre de constante invalido"};
    // A constant cannot be defined by the name of another one; its value must be a text or a
    // number here.
    if (!p[2].cita && !numero(p[2])) return Fallo{linea, "valor de constante invalido"};
    if (!constantes_con_nombre_.emplace(p[1].texto, p[2]).second)
      return Fallo{linea, "constante repetida: " + p[1].texto};
    return std::nullopt;
  }
  if (cabeza == "funcion" || cabeza == "principal") {
    const bool principal = cabeza == "principal";
    if (p.size() > 2 || (!principal && p.size() != 2))
      return Fallo{linea, cabeza + ": numero de operandos"};
    std::string nombre = p.size() == 2 ? p[1].texto : "<principal>";
    // The line test skips the reserved main slot while it is undeclared, so its empty name is not
    // compared.
    for (const auto& f : funciones_)
      if (f.linea != 0 && f.nombre == nombre) return Fallo{linea, "funcion repetida: " + nombre};
    if (principal) {
      if (funciones_[0].linea != 0) return Fallo{linea, "funcion principal repetida"};
      actual_ = 0;
    } else {
      // The size before the append is the index of the new function.
      actual_ = funciones_.size();
      funciones_.emplace_back();
    }
    Funcion& f = funciones_[*actual_];
    f.nombre = std::move(nombre);
    f.linea = linea;
    return std::nullopt;
  }
  if (cabeza == "parametros" || cabeza == "locales") {
    if (!actual_) return Fallo{linea, cabeza + " fuera de funcion"};
    Funcion& f = funciones_[*actual_];
    if (!f.codigo.empty()) return Fallo{linea, cabeza + " despues del codigo"};
    // The counts differ as soon as a plain local exists. Refusing parameters from then on keeps
    // them in the first slots, 0 to parametros - 1.
    if (cabeza == "parametros" && f.locales.size() != f.parametros)
      return Fallo{linea, "parametros despues de locales"};
    for (size_t i = 1; i < p.size(); ++i) {
      // A name that reads as a number is refused, since LOAD_LOCAL also accepts slot numbers and
      // could not tell them apart.
      if (p[i].cita || numero(p[i])) return Fallo{linea, "nombre de local invalido"};
      for (const auto& l : f.locales)
        if (l == p[i].texto) return Fallo{linea, "local repetida: " + l};
      f.locales.push_back(p[i].texto);
      if (cabeza == "parametros") ++f.parametros;
    }
    return std::nullopt;
  }
  const int opcode = opcode_por_nombre(cabeza);
  if (opcode < 0) return Fallo{linea, "opcode desconocido: " + cabeza};
  if (!actual_) return Fallo{linea, "instruccion fuera de funcion"};
  Instruccion ins{opcode, std::vector<Pieza>(p.begin() + 1, p.end()), linea};
  funciones_[*actual_].codigo.push_back(std::move(ins));
  return std::nullopt;
}

// Resolves the operands of one instruction of f, whose code starts at the
// absolute index inicio.
std::optional<Fallo> Ensamblador::operando_a(const Funcion& f, const Instruccion& ins,
                                             uint32_t inicio, uint32_t& a, uint32_t& b) {
  const FilaOpcode& fila = tabla_opcodes[ins.opcode];
  const auto& ops = ins.operandos;
  const std::string nombre(fila.nombre);
  auto fallo = [&](const std::string& m) { return Fallo{ins.linea, nombre + ": " + m}; };
  a = 0;
  b = 0;
  // Calls may leave out their count, so they accept one operand or two; the other opcodes need
  // exactly as many as their table row uses.
  const bool b_opcional = ins.opcode == CALL || ins.opcode == CALL_NATIVE;
  const size_t maximo = fila.usa_b ? 2 : fila.usa_a ? 1 : 0;
  const size_t minimo = b_opcional ? 1 : maximo;
  if (ops.size() < minimo || ops.size() > maximo) return fallo("numero de operandos");

  switch (ins.opcode) {
    case PUSH_CONST: {
      Pieza valor = ops[0];
      if (!valor.cita && !numero(valor)) {
        const auto c = constantes_con_nombre_.find(valor.texto);
        if (c == constantes_con_nombre_.end()) return fallo("constante desconocida: " + valor.texto);
        valor = c->second;
      }
      // A text entry is the byte 3, a 32-bit length and the bytes, so "ab" becomes 03 02 00 00 00
      // 61 62. A number is the byte 2 and eight bytes.
      if (valor.cita) {
        constantes_ += '\x03';
        u32(constantes_, static_cast<uint32_t>(valor.texto.size()));
        constantes_ += valor.texto;
      } else {
        constantes_ += '\x02';
        u64(constantes_, static_cast<uint64_t>(*numero(valor)));
      }
      a = num_constantes_++;
      return std::nullopt;
    }
    case LOAD_LOCAL:
    case STORE_LOCAL: {
      // Names are tried before numbers; the position in locales is the slot.
      for (size_t k = 0; k < f.locales.size(); ++k)
        if (f.locales[k] == ops[0].texto && !ops[0].cita) {
          a = static_cast<uint32_t>(k);
          return std::nullopt;
        }
      const auto n = numero_u32(ops[0]);
      if (!n) return fallo("local desconocida: " + ops[0].texto);
      a = *n;
      return std::nullopt;
    }
    case JMP:
    case JMP_FALSO:
    case JMP_VERDADERO: {
      const auto e = f.etiquetas.find(ops[0].texto);
      if (ops[0].cita || e == f.etiquetas.end()) return fallo("etiqueta desconocida: " + ops[0].texto);
      // In a function starting at 40, a label with index 3 resolves to 43.
      a = inicio + e->second;
      return std::nullopt;
    }
    case CALL: {
      std::optional<uint32_t> destino;
      // The search starts at 1, so the main function is not found by name. A function whose name
      // is made of digits wins over the same number.
      for (size_t k = 1; k < funciones_.size(); ++k)
        if (!ops[0].cita && funciones_[k].nombre == ops[0].texto) destino = static_cast<uint32_t>(k);
      if (!destino) destino = numero_u32(ops[0]);
      if (!destino) return fallo("funcion desconocida: " + ops[0].texto);
      a = *destino;
      if (ops.size() == 2) {
        const auto n = numero_u32(ops[1]);
        if (!n) return fallo("cuenta invalida");
        b = *n;
      } else {
        // Without an explicit count the callee's entry is read next, so the index must lie inside
        // the table.
        if (a >= funciones_.size()) return fallo("funcion inexistente sin cuenta");
        b = funciones_[a].parametros;
      }
      return std::nullopt;
    }
    case CALL_NATIVE: {
      const auto n = numero_u32(ops[0]);
      if (!n) return fallo("nativa invalida: " + ops[0].texto);
      a = *n;
      if (ops.size() == 2) {
        const auto c = numero_u32(ops[1]);
        if (!c) return fallo("cuenta invalida");
        b = *c;
      } else {
        // Same guard as for CALL, here for the arity table.
        if (a >= aridad_nativas.size()) return fallo("nativa inexistente sin cuenta");
        b = aridad_nativas[a];
      }
      return std::nullopt;
    }
    default:
      if (fila.usa_a) {
        const auto n = numero_u32(ops[0]);
        if (!n) return fallo("operando invalido: " + ops[0].texto);
        a = *n;
      }
      return std::nullopt;
  }
}

std::optional<Fallo> Ensamblador::escribir(std::string& salida) {
  // Code order: functions 1, 2, ..., then the main function.
  std::vector<size_t> orden;
  for (size_t k = 1; k < funciones_.size(); ++k) orden.push_back(k);
  orden.push_back(0);
  // All starts are computed before any operand is resolved, as jumps need them. With functions 1
  // and 2 of 5 and 3 instructions and a main of 4, the starts are 0, 5 and 8, and total is 12.
  std::vector<uint32_t> inicio(funciones_.size());
  uint32_t total = 0;
  for (size_t k : orden) {
    inicio[k] = total;
    total += static_cast<uint32_t>(funciones_[k].codigo.size());
  }
  std::string codigo;
  for (size_t k : orden) {
    const Funcion& f = funciones_[k];
    // A label after the last instruction would resolve to the first instruction of the next
    // function, or past the end of the code.
    for (const auto& [nombre, indice] : f.etiquetas)
      if (indice >= f.codigo.size())
        return Fallo{f.linea, "etiqueta sin instruccion detras: " + nombre};
    for (const auto& ins : f.codigo) {
      uint32_t a = 0, b = 0;
      if (auto e = operando_a(f, ins, inicio[k], a, b)) return e;
      // Each record takes 13 bytes: the opcode, then a, b and the line as 32-bit values.
      codigo += static_cast<char>(ins.opcode);
      u32(codigo, a);
      u32(codigo, b);
      u32(codigo, ins.linea);
    }
  }
  // The header waits until here because num_constantes_ is final only once the loop above has
  // resolved every operand.
  salida = std::string("QUIRPC\x01", 7);
  salida += static_cast<char>(version_);
  u32(salida, num_constantes_);
  u32(salida, 0);
  u32(salida, static_cast<uint32_t>(funciones_.size()));
  u32(salida, total);
  salida += constantes_;
  // The table runs in index order, main first, although main's code lies last. Each entry's start
  // and exclusive end locate its code.
  for (size_t k = 0; k < funciones_.size(); ++k) {
    const Funcion& f = funciones_[k];
    u32(salida, static_cast<uint32_t>(f.nombre.size()));
    salida += f.nombre;
    u32(salida, f.parametros);
    u32(salida, static_cast<uint32_t>(f.locales.size()));
    u32(salida, inicio[k]);
    u32(salida, inicio[k] + static_cast<uint32_t>(f.codigo.size()));
  }
  salida += codigo;
  return std::nullopt;
}

}  // namespace

// Each call uses a new Ensamblador, so nothing carries over between texts. The second pass runs
// only if the first succeeded, and an empty error means success.
Resultado ensamblar(std::string_view texto) {
  Ensamblador e;
  Resultado r;
  std::optional<Fallo> fallo = e.leer(texto);
  if (!fallo) fallo = e.escribir(r.bytes);
  if (fallo) {
    r.bytes.clear();
    r.error = "linea " + std::to_string(fallo->linea) + ": " + fallo->mensaje;
  }
  return r;
}

}  // namespace zovezodid::texto_pcode
