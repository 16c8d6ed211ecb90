#include "tests/zovezodid/runtime/corpus_reales.h"

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace corpus_reales {

namespace {

double de_bits(uint64_t b) { return std::bit_cast<double>(b); }
uint64_t a_bits(double d) { return std::bit_cast<uint64_t>(d); }

// A value printed with printf's %.*e (exact on this C library) as its
// digits without trailing zeros and its decimal exponent.
struct Decimal {
  bool negativo = false;
  std::string cifras;  // d1 d2 ..., at least one
  int exponente = 0;   // value = d1.d2... * 10^exponente
};

Decimal partir_e(const std::string& s) {
  Decimal d;
  size_t i = 0;
  if (s[i] == '-') {
    d.negativo = true;
    ++i;
  }
  for (; i < s.size() && s[i] != 'e'; ++i)
    if (s[i] != '.') d.cifras += s[i];
  d.exponente = std::atoi(s.c_str() + i + 1);
  while (d.cifras.size() > 1 && d.cifras.back() == '0') d.cifras.pop_back();
  return d;
}

Decimal decimal_de(double x) {
  std::vector<char> buf(2000);
  std::snprintf(buf.data(), buf.size(), "%.*e", 800, x);
  return partir_e(buf.data());
}

Decimal decimal_de_largo(long double x) {
  std::vector<char> buf(2200);
  std::snprintf(buf.data(), buf.size(), "%.*Le", 1000, x);
  return partir_e(buf.data());
}

// d1.d2d3...e<exp>
std::string texto_de(const Decimal& d) {
  std::string s = d.negativo ? "-" : "";
  s += d.cifras.substr(0, 1);
  if (d.cifras.size() > 1) s += "." + d.cifras.substr(1);
  return s + "e" + std::to_string(d.exponente);
}

// The same digits moved into other spellings: all digits before the point
// with a compensating exponent, a leading "0." form, and so on.
std::string como_entero(const Decimal& d) {
  const int e = d.exponente - static_cast<int>(d.cifras.size()) + 1;
  return std::string(d.negativo ? "-" : "") + d.cifras + "E" + std::to_string(e);
}

std::string como_fraccion(const Decimal& d) {
  return std::string(d.negativo ? "-" : "+") + "0." + d.cifras + "e" +
         (d.exponente + 1 >= 0 ? "+" : "") + std::to_string(d.exponente + 1);
}

// The decimal one unit of the last digit below d (d not a power of ten's
// first digit alone): ...d-1 followed by nines, a hair under d.
Decimal justo_debajo(Decimal d, size_t nueves) {
  size_t i = d.cifras.size();
  while (i > 0 && d.cifras[i - 1] == '0') --i;
  if (i == 0) return d;
  --d.cifras[i - 1];
  d.cifras.resize(i);
  d.cifras += std::string(nueves, '9');
  return d;
}

Decimal justo_encima(Decimal d, size_t ceros) {
  d.cifras += std::string(ceros, '0') + "1";
  return d;
}

}  // namespace

std::string texto_17(uint64_t bits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", de_bits(bits));
  return buf;
}

std::string decimal_exacto(uint64_t bits) { return texto_de(decimal_de(de_bits(bits))); }

std::optional<uint64_t> bits_de_strtod(const std::string& texto) {
  errno = 0;
  const double d = std::strtod(texto.c_str(), nullptr);
  if (std::isinf(d)) return std::nullopt;
  return a_bits(d);
}

std::vector<uint64_t> bits_para_imprimir(size_t n, uint64_t semilla) {
  std::vector<uint64_t> r;
  auto d = [&](double x) {
    r.push_back(a_bits(x));
    r.push_back(a_bits(-x));
  };
  for (double x : {0.0, 1.0, 100.0, 2.5, 0.1, 1.0 / 3, 1e16, 1e17, 1e-4, 1e-5, 0.5, 0.25, 1e21,
                   1e22, 1e23, 123456789012345678.0, 0.1 + 0.2, 9007199254740992.0,
                   9007199254740994.0, 99999999999999999.0, 9999999999999998.0, 1e-7, 5e-324,
                   2.2250738585072014e-308, 2.2250738585072009e-308, 1.7976931348623157e308,
                   4.9406564584124654e-324, 123.456, 0.000123, 0.00999, 1e100, 1e-100})
    d(x);
  for (uint64_t b : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{0x000FFFFFFFFFFFFF},
                     uint64_t{0x0010000000000000}, uint64_t{0x7FEFFFFFFFFFFFFF},
                     uint64_t{0x7FEFFFFFFFFFFFFE}, uint64_t{0x3FEFFFFFFFFFFFFF},
                     uint64_t{0x3FF0000000000001}}) {
    r.push_back(b);
    r.push_back(b | (uint64_t{1} << 63));
  }
  for (int e = -1074; e <= 1023; ++e) r.push_back(a_bits(std::ldexp(1.0, e)));
  for (int e = -323; e <= 308; ++e) {
    const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    r.push_back(a_bits(p));
    r.push_back(a_bits(std::nextafter(p, 0.0)));
    r.push_back(a_bits(std::nextafter(p, INFINITY)));
  }
  for (int i = 1; i <= 200; ++i) d(i);

  std::mt19937_64 g(semilla);
  for (size_t k = 0; k < n; ++k) {
    uint64_t b = 0;
    switch (k % 4) {
      case 0:  // any finite pattern
        do b = g(); while (((b >> 52) & 0x7FF) == 0x7FF);
        break;
      case 1:  // around 1, where the plain forms are used
        b = (g() & 0x800FFFFFFFFFFFFFULL) | (uint64_t{1023 - 20 + g() % 80} << 52);
        break;
      case 2:  // subnormal and small
        b = g() & (g() % 2 ? 0x800FFFFFFFFFFFFFULL : 0x80FFFFFFFFFFFFFFULL);
        break;
      default:  // short decimal texts, whose 17-digit forms end in zeros or nines
        b = a_bits(std::strtod((std::to_string(g() % 100000) + "e" +
                                std::to_string(static_cast<int>(g() % 640) - 320))
                                   .c_str(),
                               nullptr));
        if (((b >> 52) & 0x7FF) == 0x7FF) b = 0;
        break;
    }
    r.push_back(b);
  }
  return r;
}

std::vector<std::string> textos_decimales(size_t n, uint64_t semilla) {
  std::vector<std::string> r = {
      "1", "0.1", "-2.5", ".5", "5.", "1E5", "+.5e-3", "-0", "+0", "0", "0e99999999999999",
      "-0e-99999999999999", "000", "0.000", "-.0e5", "9007199254740993", "9007199254740995",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309",
      "-1e309", "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
      "2.2250738585072014e-308", "2.2250738585072011e-308", "1e-400", "-1e-400",
      "1e-99999999999", "1e99999999999", "1e+308", "1e-323", "1e-324", "3e-324", "7e-324",
      "0.000000000000000000000000000000000001e36", "100000000000000000000000e-23",
      "123456789012345678901234567890", "1e0", "1e+0", "1e-0", "007", "00.00100",
      "1.e1", ".1e1", "12345678901234567890e-30", "5e-1", "25e-2", "8.98846567431158e307",
      "2.22507385850720138309e-308", "6.92949564e-310"};

  // The exact text of 2^-1075 (752 significant digits), and the same digits
  // followed by zeros up to 1,100 digits and a 1 that is dropped but counts.
  const Decimal mitad_minimo = decimal_de_largo(std::ldexp(1.0L, -1075));
  r.push_back(texto_de(mitad_minimo));
  {
    Decimal d = mitad_minimo;
    d.cifras.resize(1100, '0');
    d.cifras += "1";
    r.push_back(texto_de(d));
    r.push_back(texto_de(justo_debajo(mitad_minimo, 400)));
  }
  // Halfway between the largest finite value and 2^1024: the tie overflows,
  // a hair below does not.
  {
    const Decimal tope = decimal_de_largo((std::ldexp(1.0L, 1024) + DBL_MAX) / 2);
    r.push_back(texto_de(tope));
    r.push_back(como_entero(justo_debajo(tope, 5)));
    r.push_back(texto_de(justo_debajo(tope, 1500)));
    r.push_back(texto_de(justo_encima(tope, 2)));
  }

  std::mt19937_64 g(semilla);
  auto cifras = [&](size_t k) {
    std::string s;
    for (size_t i = 0; i < k; ++i) s += static_cast<char>('0' + g() % 10);
    return s;
  };
  auto doble = [&]() {
    uint64_t b;
    do b = g(); while (((b >> 52) & 0x7FF) >= 0x7FE);
    return b & 0x7FFFFFFFFFFFFFFFULL;
  };

  // Halfway between neighbours, exactly, a hair above and a hair below;
  // the hairs both near and past the 1,100-digit cut.
  for (size_t k = 0; k < n / 40 + 20; ++k) {
    uint64_t b = doble();
    if (k % 5 == 0) b &= 0x000FFFFFFFFFFFFFULL;  // subnormal
    if (k % 7 == 0) b = (b & 0x000FFFFFFFFFFFFFULL) | (uint64_t{1023 + 52 + g() % 20} << 52);
    const long double x = de_bits(b);
    const long double y = std::nextafter(de_bits(b), INFINITY);
    Decimal m = decimal_de_largo((x + y) / 2);
    m.negativo = g() % 2;
    r.push_back(texto_de(m));
    r.push_back(texto_de(justo_encima(m, k % 4 ? 3 : 1200)));
    r.push_back(texto_de(justo_debajo(m, k % 4 ? 3 : 1200)));
    r.push_back(como_entero(m));
  }

  // The exact texts of doubles and neighbours' 17-digit texts in other
  // spellings.
  for (size_t k = 0; k < n / 20 + 10; ++k) {
    Decimal d = decimal_de(de_bits(doble()));
    if (k % 4 == 0) r.push_back(texto_de(d));
    d.cifras.resize(std::min<size_t>(d.cifras.size(), 17));
    r.push_back(como_fraccion(d));
    r.push_back(como_entero(d));
  }

  // Mantissas of more than 1,100 digits, with and without non-zero tails.
  for (size_t k = 0; k < n / 1000 + 6; ++k) {
    std::string m = std::to_string(1 + g() % 9) + cifras(1099);
    std::string cola = k % 3 == 0 ? std::string(50 + g() % 400, '0') : cifras(1 + g() % 400);
    if (k % 3 == 1) cola = std::string(cola.size(), '0') + "1";
    const int e = -1100 - static_cast<int>(g() % 700) + static_cast<int>(g() % 1400);
    r.push_back((k % 2 ? "-" : "") + m + cola + "e" + std::to_string(e));
    r.push_back("0." + std::string(g() % 30, '0') + m + cola);
  }

  // Random texts: digits, a point anywhere, a sign, an exponent.
  while (r.size() < n + 200) {
    std::string s;
    switch (g() % 3) {
      case 0: s = "-"; break;
      case 1: s = g() % 4 == 0 ? "+" : ""; break;
      default: break;
    }
    const size_t k = 1 + g() % (g() % 8 == 0 ? 60 : 20);
    std::string m = cifras(k);
    if (g() % 2) m.insert(g() % (m.size() + 1), ".");
    s += m;
    if (g() % 3) {
      s += g() % 2 ? "e" : "E";
      const int signo = static_cast<int>(g() % 3);
      if (signo == 1) s += "+";
      if (signo == 2) s += "-";
      s += std::to_string(g() % (g() % 4 == 0 ? 400 : 40));
    }
    r.push_back(s);
  }
  return r;
}

std::vector<std::string> textos_invalidos() {
  return {"",    "+",    "-",   ".",    "+.",  "-.",    "e5",   "E5",   ".e5",   "1e",
          "1e+", "1e-",  "1E",  "1.2.3", "--1", "+-1",   "0x10", "inf",  "-inf",  "nan",
          " 1",  "1 ",   "1 0", "1e 5", "1e5 ", "1,5",  "1e5.0", "1e+-5", "1ee5", "5e5e5",
          "..5", "1..",  "1.5e", "\t1", "1\n",  "٣",    "1e5x", "12a",  "+ 1",  "1f"};
}

}  // namespace corpus_reales
