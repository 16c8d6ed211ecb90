#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace servicios {

// Longest command line a child may be given, in UTF-16 units.
inline constexpr int64_t kMaxLineaDeOrdenes = 32767;

// Length in UTF-16 units of the command line made of the program path and
// the arguments, one blank between two of them, each in double quotes with
// its backslashes escaped so that the quoting reads back exactly: n
// backslashes before a quote become 2n + 1 and the quote, n at the end of a
// text become 2n. The texts are valid UTF-8.
int64_t unidades_linea_de_ordenes(std::string_view programa,
                                  const std::vector<std::string>& argumentos);

}  // namespace servicios
