#pragma once

// Corpora of the real tests: bit patterns to print, decimal texts to convert,
// and what the C library makes of them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corpus_reales {

// Finite binary64 bit patterns: the special values (zeros, the smallest and
// largest subnormals and normals, powers of two and ten, the values of the
// examples) and `n` random ones of every magnitude, from `semilla`.
std::vector<uint64_t> bits_para_imprimir(size_t n, uint64_t semilla);

// The text of a real with 17 significant digits, as printf's %.17g writes it.
std::string texto_17(uint64_t bits);

// Decimal texts in the syntax that native 20 takes: the examples, halfway
// cases and their neighbours, 2^53 + 1, the subnormal boundary, long
// mantissas with sticky tails, signs and exponent forms, and random texts
// from `semilla`: about n + 200 in all, of which about n / 20 are long
// (hundreds to thousands of digits). Some of them overflow.
std::vector<std::string> textos_decimales(size_t n, uint64_t semilla);

// The bits strtod gives for a text of that syntax, or nothing when it
// overflows (the conversion must fail with "real fuera de rango").
std::optional<uint64_t> bits_de_strtod(const std::string& texto);

// Texts that the conversion must refuse with "real invalido".
std::vector<std::string> textos_invalidos();

// The exact decimal text of a finite binary64 value, all its digits.
std::string decimal_exacto(uint64_t bits);

}  // namespace corpus_reales
