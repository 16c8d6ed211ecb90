#pragma once

// Tables of test cases keep their values as owned texts; an operation that
// takes a value of any kind sees them through this.

#include <optional>
#include <string>

#include "servicios/valor_texto.h"

// nullopt stands for a value that is not a text.
using ValorDePrueba = std::optional<std::string>;

inline servicios::ValorTexto valor(const ValorDePrueba& v) {
  if (!v) return std::nullopt;
  return std::string_view(*v);
}

inline std::string mostrar(const ValorDePrueba& v) { return v.value_or("<no es texto>"); }
