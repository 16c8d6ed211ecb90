#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "servicios/resultado.h"

namespace servicios {

// A value of any kind, as the operations that accept one see it: its text,
// or nullopt for a value that is not a text (an unset variable, a failure
// code, a number).
using ValorTexto = std::optional<std::string_view>;

// The text of a successful answer, nullopt for a failure. The view refers to
// the answer, which must outlive it.
inline ValorTexto texto_de(const Resultado<std::string>& r) {
  if (!r.ok()) return std::nullopt;
  return std::string_view(r.valor);
}

}  // namespace servicios
