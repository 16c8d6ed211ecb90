/*
 * Builds p-code module files in memory, from calls on a builder or from a text form, and
 * serialises them. Constants are encoded as they are added, while instructions stay pending in
 * their function, because a jump target is known only once every function has its place. Laying
 * out fixes those places, turns labels and relative targets into absolute indices and yields a
 * plain record of fields, which is then written without checking that they agree. The text reader
 * drives the same builder in two passes.
 */
#include "tests/comun/constructor_modulo.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <map>
#include <stdexcept>

#include "zovezodid/pcode/opcodes.h"

namespace zovezodid::prueba {

// Shifts make the result independent of the host's byte order: 0x01020304 gives 04 03 02 01.
std::string bytes_u32(uint32_t valor) {
  std::string r(4, '\0');
  for (int i = 0; i < 4; ++i) r[i] = static_cast<char>((valor >> (8 * i)) & 0xFF);
  return r;
}

std::string bytes_u64(uint64_t valor) {
  return bytes_u32(static_cast<uint32_t>(valor)) + bytes_u32(static_cast<uint32_t>(valor >> 32));
}

// The cast keeps the two's complement bits, so -7 is stored as 02, F9 and seven FF bytes.
std::string constante_entero(int64_t valor) {
  return std::string(1, '\x02') + bytes_u64(static_cast<uint64_t>(valor));
}

// Takes the raw pattern, so a NaN with a chosen payload is stored bit for bit.
std::string constante_real_bits(uint64_t bits) { return std::string(1, '\x05') + bytes_u64(bits); }

std::string constante_real(double valor) {
  return constante_real_bits(std::bit_cast<uint64_t>(valor));
}

// The length counts bytes and no terminator follows: "hola" becomes 03, then 04 00 00 00, then its
// four bytes.
std::string constante_cadena(std::string_view texto) {
  return std::string(1, '\x03') + bytes_u32(static_cast<uint32_t>(texto.size())) +
         std::string(texto);
}

// Writes the signature, the version and the four counts, then the records in the order of the
// counts. A count that is set replaces only the number in the header; the records still come from
// the lists, so the two can be made to disagree.
std::string ArchivoPcode::bytes() const {
  auto nombre = [](const std::string& n) { return bytes_u32(static_cast<uint32_t>(n.size())) + n; };
  std::string r = firma;
  r += static_cast<char>(version_menor);
  r += bytes_u32(conteo_constantes.value_or(static_cast<uint32_t>(constantes.size())));
  r += bytes_u32(conteo_globales.value_or(static_cast<uint32_t>(globales.size())));
  r += bytes_u32(conteo_funciones.value_or(static_cast<uint32_t>(funciones.size())));
  r += bytes_u32(conteo_instrucciones.value_or(static_cast<uint32_t>(instrucciones.size())));
  for (const auto& c : constantes) r += c;
  for (const auto& g : globales) r += nombre(g);
  for (const auto& f : funciones) {
    r += nombre(f.nombre);
    r += bytes_u32(f.parametros) + bytes_u32(f.locales) + bytes_u32(f.inicio) + bytes_u32(f.fin);
  }
  for (const auto& i : instrucciones) {
    // Only the low byte of the opcode is kept. With the three 32-bit fields a record takes 13
    // bytes.
    r += static_cast<char>(i.opcode & 0xFF);
    r += bytes_u32(i.a) + bytes_u32(i.b) + bytes_u32(i.linea);
  }
  return r + sobrantes;
}

// ---- CuerpoFuncion

namespace {

// Turns the negative result for an unknown name into an exception; otherwise -1 would be written
// as the opcode byte FF.
int opcode_exigido(std::string_view nombre) {
  const int opcode = opcode_por_nombre(nombre);
  if (opcode < 0) throw std::invalid_argument("opcode desconocido: " + std::string(nombre));
  return opcode;
}

}  // namespace

CuerpoFuncion& CuerpoFuncion::op(std::string_view nombre_op, uint32_t a, uint32_t b,
                                 uint32_t linea) {
  return op(opcode_exigido(nombre_op), a, b, linea);
}

CuerpoFuncion& CuerpoFuncion::op(int opcode, uint32_t a, uint32_t b, uint32_t linea) {
  // Two unset optionals mean that a is final and archivo() copies it as it stands.
  instrucciones_.push_back({InstruccionPcode{opcode, a, b, linea}, std::nullopt, std::nullopt});
  return *this;
}

// Stores the number of instructions so far, an offset from the start of the function. A label
// after the last instruction therefore names the index just past the region. Repeats are refused
// because the search in archivo() would silently let the last one win.
CuerpoFuncion& CuerpoFuncion::etiqueta(const std::string& nombre_etiqueta) {
  for (const auto& [n, k] : etiquetas_)
    if (n == nombre_etiqueta) throw std::invalid_argument("etiqueta repetida: " + nombre_etiqueta);
  etiquetas_.emplace_back(nombre_etiqueta, tamano());
  return *this;
}

CuerpoFuncion& CuerpoFuncion::salto(std::string_view nombre_op, const std::string& destino,
                                    uint32_t b, uint32_t linea) {
  // The 0 only holds the place of a until archivo() resolves the label, which may be defined later
  // in the body.
  op(nombre_op, 0, b, linea);
  instrucciones_.back().etiqueta = destino;
  return *this;
}

CuerpoFuncion& CuerpoFuncion::salto_relativo(std::string_view nombre_op, uint32_t k) {
  // With a function that starts at index 5, k = 2 ends up as a = 7.
  op(nombre_op);
  instrucciones_.back().relativo = k;
  return *this;
}

// ---- ConstructorModulo

ConstructorModulo::ConstructorModulo(int version_menor) : version_menor_(version_menor) {
  // Function 0 exists from the start, so principal() can index without a check and funcion() hands
  // out indices from 1.
  cuerpos_.emplace_back();
  cuerpos_[0].nombre = "principal";
}

// The four constant methods share one list, so an index reflects the order of calls across all
// kinds. Equal values are not merged: adding 7 twice gives two entries.
uint32_t ConstructorModulo::entero(int64_t valor) {
  constantes_.push_back(constante_entero(valor));
  return static_cast<uint32_t>(constantes_.size() - 1);
}

uint32_t ConstructorModulo::real(double valor) {
  constantes_.push_back(constante_real(valor));
  return static_cast<uint32_t>(constantes_.size() - 1);
}

uint32_t ConstructorModulo::real_bits(uint64_t bits) {
  constantes_.push_back(constante_real_bits(bits));
  return static_cast<uint32_t>(constantes_.size() - 1);
}

uint32_t ConstructorModulo::cadena(std::string_view texto) {
  constantes_.push_back(constante_cadena(texto));
  return static_cast<uint32_t>(constantes_.size() - 1);
}

uint32_t ConstructorModulo::global(const std::string& nombre) {
  globales_.push_back(nombre);
  return static_cast<uint32_t>(globales_.size() - 1);
}

uint32_t ConstructorModulo::funcion(const std::string& nombre, uint32_t parametros,
                                    uint32_t locales) {
  // Growing a deque at its end leaves references to its elements valid, so a CuerpoFuncion&
  // obtained earlier can still be used after this call.
  CuerpoFuncion& c = cuerpos_.emplace_back();
  c.nombre = nombre;
  c.parametros = parametros;
  c.locales = locales;
  return static_cast<uint32_t>(cuerpos_.size() - 1);
}

// Changes nothing in the builder, so it can be called again after more has been added, and the
// returned copy can be altered freely.
ArchivoPcode ConstructorModulo::archivo() const {
  ArchivoPcode archivo;
  archivo.version_menor = static_cast<uint8_t>(version_menor_);
  archivo.constantes = constantes_;
  archivo.globales = globales_;
  const size_t n = cuerpos_.size();
  archivo.funciones.resize(n);
  // Regions: functions 1 .. n-1 in order, then the main function.
  uint32_t posicion = 0;
  for (size_t paso = 0; paso < n; ++paso) {
    // Rotates the order of the regions but not the function table: with n = 3 the steps visit 1,
    // 2, 0, and with n = 1 just 0.
    const size_t i = (paso + 1) % n;
    const CuerpoFuncion& c = cuerpos_[i];
    FuncionPcode& f = archivo.funciones[i];
    f.nombre = c.nombre;
    f.parametros = c.parametros;
    f.locales = c.locales;
    f.inicio = posicion;
    // The end is exclusive and the next region starts there. If functions 1 and 2 have 4 and 3
    // instructions, they take 0 to 4 and 4 to 7, and the main function starts at 7.
    f.fin = posicion + c.tamano();
    for (const auto& p : c.instrucciones_) {
      // A copy is resolved, so the pending entry keeps its label for a later layout.
      InstruccionPcode ins = p.ins;
      if (p.relativo) ins.a = f.inicio + *p.relativo;
      if (p.etiqueta) {
        bool hallada = false;
        for (const auto& [nombre, k] : c.etiquetas_)
          if (nombre == *p.etiqueta) {
            // Labels are looked up in the same function only; offset 3 in a function that starts
            // at 4 gives 7.
            ins.a = f.inicio + k;
            hallada = true;
          }
        if (!hallada)
          throw std::invalid_argument("etiqueta inexistente en " + c.nombre + ": " + *p.etiqueta);
      }
      // Appending in region order is what makes a position in this list equal to the absolute
      // index counted by posicion.
      archivo.instrucciones.push_back(ins);
    }
    posicion = f.fin;
  }
  return archivo;
}

// ---- text form

namespace {

[[noreturn]] void error_texto(size_t linea, const std::string& que) {
  throw std::invalid_argument("texto de modulo, linea " + std::to_string(linea) + ": " + que);
}

// Returns -1 for anything but a hexadecimal digit; callers must test for it before combining
// digits.
int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into words; a word in double quotes keeps its blanks and
// escapes and is returned decoded, marked by a leading '"'.
std::vector<std::string> palabras(std::string_view linea, size_t numero) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i < linea.size()) {
    const char c = linea[i];
    // Treating a carriage return as a blank lets lines that end in CR LF be read.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // A comment may start right after a word, but a # inside quotes is kept as text.
      break;
    } else if (c == '"') {
      // The marker lets callers tell the quoted word "7" from the number 7. The closing quote is
      // not stored.
      std::string texto = "\"";
      ++i;
      for (;;) {
        if (i >= linea.size()) error_texto(numero, "cadena sin cerrar");
        char d = linea[i++];
        if (d == '"') break;
        if (d == '\\') {
          if (i >= linea.size()) error_texto(numero, "escape incompleto");
          const char e = linea[i++];
          switch (e) {
            case 'n': d = '\n'; break;
            case 't': d = '\t'; break;
            case 'r': d = '\r'; break;
            case '0': d = '\0'; break;
            case '\\': d = '\\'; break;
            case '"': d = '"'; break;
            case 'x': {
              // The length is tested first, so the two digits are never read beyond the line. \x41
              // gives 4 * 16 + 1 = 65.
              if (i + 2 > linea.size() || valor_hex(linea[i]) < 0 || valor_hex(linea[i + 1]) < 0)
                error_texto(numero, "escape \\x sin dos cifras");
              d = static_cast<char>(valor_hex(linea[i]) * 16 + valor_hex(linea[i + 1]));
              i += 2;
              break;
            }
            default:
              error_texto(numero, std::string("escape desconocido \\") + e);
          }
        }
        // An escaped quote arrives here as plain content, since only an unescaped one leaves the
        // loop.
        texto += d;
      }
      r.push_back(texto);
    } else {
      // A quote inside a bare word has no special meaning: ab"c d" splits into ab"c and d".
      size_t j = i;
      while (j < linea.size() && linea[j] != ' ' && linea[j] != '\t' && linea[j] != '\r' &&
             linea[j] != '#')
        ++j;
      r.emplace_back(linea.substr(i, j - i));
      i = j;
    }
  }
  return r;
}

// A name word: a quoted one loses its marker.
std::string nombre_de(const std::string& palabra) {
  // A bare word cannot begin with a quote, so the test is unambiguous; a quoted empty name gives
  // an empty string.
  return !palabra.empty() && palabra[0] == '"' ? palabra.substr(1) : palabra;
}

// Reads a whole word as a T, or gives nullopt if it is empty, out of range or followed by other
// characters.
template <typename T>
std::optional<T> numero(std::string_view palabra) {
  T valor{};
  int base = 10;
  bool negativo = false;
  if (!palabra.empty() && palabra[0] == '-') {
    negativo = true;
    palabra.remove_prefix(1);
  }
  // from_chars does not accept the 0x prefix, so it is removed here. A bare "0x" is left alone and
  // fails at the x.
  if (palabra.size() > 2 && palabra[0] == '0' && (palabra[1] == 'x' || palabra[1] == 'X')) {
    base = 16;
    palabra.remove_prefix(2);
  }
  // The sign goes back in front of the digits so that the most negative value can be read; -0x10
  // gives -16. For an unsigned T from_chars rejects the minus.
  std::string texto = (negativo ? "-" : "") + std::string(palabra);
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor, base);
  if (ec != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
  return valor;
}

}  // namespace

ConstructorModulo desde_texto(std::string_view texto) {
  ConstructorModulo m(10);
  std::map<std::string, uint32_t> por_nombre;  // function names
  // The function that receives the lines that follow; unset until the first funcion or principal
  // line.
  std::optional<uint32_t> actual;
  // Operands may name functions declared further down, so the instructions
  // are built once every function is known, in text order.
  struct Linea {
    uint32_t funcion;
    size_t numero;
    std::vector<std::string> w;  // opcode name and operands, or "@label:"
  };
  std::vector<Linea> cuerpo;
  size_t numero_linea = 0;
  while (!texto.empty()) {
    // Blank and comment lines count too, so errors name the real line of the text.
    ++numero_linea;
    const size_t nl = texto.find('\n');
    const std::string_view linea = texto.substr(0, nl);
    // A last line without a newline consumes the rest, which ends the loop.
    texto.remove_prefix(nl == std::string_view::npos ? texto.size() : nl + 1);
    const std::vector<std::string> w = palabras(linea, numero_linea);
    if (w.empty()) continue;
    const std::string& clave = w[0];
    // The expected count includes the keyword itself.
    auto exigir = [&](size_t cuantas) {
      if (w.size() != cuantas) error_texto(numero_linea, "numero de palabras en '" + clave + "'");
    };
    if (clave == "version") {
      exigir(2);
      const auto v = numero<int>(w[1]);
      if (!v) error_texto(numero_linea, "version");
      m.version(*v);
    } else if (clave == "entero") {
      exigir(2);
      const auto v = numero<int64_t>(w[1]);
      if (!v) error_texto(numero_linea, "entero");
      m.entero(*v);
    } else if (clave == "real") {
      exigir(2);
      try {
        size_t usado = 0;
        // stod reports bad or out-of-range input with exceptions derived from logic_error. The
        // invalid_argument thrown for trailing characters is one as well, so it is caught below
        // and raised again with the same message.
        const double v = std::stod(w[1], &usado);
        if (usado != w[1].size()) error_texto(numero_linea, "real");
        m.real(v);
      } catch (const std::logic_error&) {
        error_texto(numero_linea, "real");
      }
    } else if (clave == "real_bits") {
      exigir(2);
      const auto v = numero<uint64_t>(w[1]);
      if (!v) error_texto(numero_linea, "real_bits");
      m.real_bits(*v);
    } else if (clave == "cadena") {
      exigir(2);
      // Without the marker, dropping the first character would lose a byte of the text.
      if (w[1].empty() || w[1][0] != '"') error_texto(numero_linea, "cadena sin comillas");
      m.cadena(std::string_view(w[1]).substr(1));
    } else if (clave == "global") {
      exigir(2);
      m.global(nombre_de(w[1]));
    } else if (clave == "funcion") {
      exigir(4);
      const auto p = numero<uint32_t>(w[2]);
      const auto l = numero<uint32_t>(w[3]);
      if (!p || !l) error_texto(numero_linea, "funcion NOMBRE PARAMETROS LOCALES");
      const std::string nombre = nombre_de(w[1]);
      if (por_nombre.count(nombre)) error_texto(numero_linea, "funcion repetida " + nombre);
      actual = m.funcion(nombre, *p, *l);
      por_nombre[nombre] = *actual;
    } else if (clave == "principal") {
      // The main function may be described before or after the others, since its index is 0 in
      // either case.
      if (w.size() != 2 && w.size() != 3) error_texto(numero_linea, "principal LOCALES [NOMBRE]");
      const auto l = numero<uint32_t>(w[1]);
      if (!l) error_texto(numero_linea, "principal LOCALES [NOMBRE]");
      m.principal().locales = *l;
      if (w.size() == 3) m.principal().nombre = nombre_de(w[2]);
      por_nombre[m.principal().nombre] = 0;
      actual = 0;
    } else if (clave.size() > 2 && clave.front() == '@' && clave.back() == ':') {
      // A label stands alone on its line; an instruction after it would be refused here.
      exigir(1);
      if (!actual) error_texto(numero_linea, "etiqueta fuera de funcion");
      cuerpo.push_back({*actual, numero_linea, w});
    } else if (opcode_por_nombre(clave) >= 0) {
      // Unknown opcode names are sorted out in this pass, so the second one meets only labels and
      // known opcodes.
      if (!actual) error_texto(numero_linea, "instruccion fuera de funcion");
      if (w.size() > 4) error_texto(numero_linea, "mas de tres operandos");
      cuerpo.push_back({*actual, numero_linea, w});
    } else {
      error_texto(numero_linea, "palabra desconocida '" + clave + "'");
    }
  }
  for (const Linea& l : cuerpo) {
    CuerpoFuncion& c = m.cuerpo(l.funcion);
    if (l.w[0].front() == '@') {
      // Drops the @ and the colon: "@fin:" has size 5, so three characters from position 1 give
      // "fin".
      c.etiqueta(l.w[0].substr(1, l.w[0].size() - 2));
      continue;
    }
    uint32_t operandos[3] = {0, 0, 0};
    std::optional<std::string> etiqueta;
    for (size_t k = 1; k < l.w.size(); ++k) {
      const std::string& o = l.w[k];
      // Only the first operand can be a label, because salto() resolves a alone. A label that does
      // not exist is noticed later, by archivo().
      if (k == 1 && o.size() > 1 && o[0] == '@') {
        etiqueta = o.substr(1);
      } else if (const auto v = numero<uint32_t>(o)) {
        // Numbers are tried before names, so a function named 5 cannot be called by its name.
        operandos[k - 1] = *v;
      } else if (const auto f = por_nombre.find(o); f != por_nombre.end()) {
        operandos[k - 1] = f->second;
      } else {
        error_texto(l.numero, "operando '" + o + "'");
      }
    }
    if (etiqueta)
      c.salto(l.w[0], *etiqueta, operandos[1], operandos[2]);
    else
      c.op(l.w[0], operandos[0], operandos[1], operandos[2]);
  }
  return m;
}

std::string modulo_de_texto(std::string_view texto) { return desde_texto(texto).bytes(); }

// Each escape has exactly two digits, as palabras() expects, so a following digit is not absorbed:
// byte 0A and then B becomes \x0AB and reads back as those two bytes.
std::string literal_cadena(std::string_view bytes) {
  std::string r = "\"";
  static const char* const kHex = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      r += static_cast<char>(c);
    } else {
      r += "\\x";
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r + "\"";
}

}  // namespace zovezodid::prueba
