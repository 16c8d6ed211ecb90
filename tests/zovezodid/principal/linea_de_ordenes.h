#pragma once

// Running the built zovezodid in a temporary directory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/comun/proceso.h"

namespace zovezodid::prueba {

inline const std::string kPrefijo = "Quivrena: error de ejecucion: ";

inline ResultadoProceso correr_zovezodid(std::vector<std::string> argumentos,
                                         const std::string& directorio = "") {
  argumentos.insert(argumentos.begin(), ZOVEZODID);
  return ejecutar(argumentos, directorio);
}

// Exit status 1, nothing on standard output, exactly this on standard error.
inline void esperar_fallo(const ResultadoProceso& r, const std::string& error) {
  EXPECT_EQ(r.senal, 0);
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.salida, "");
  EXPECT_EQ(r.error, error);
}

inline void esperar_exito(const ResultadoProceso& r) {
  EXPECT_EQ(r.senal, 0);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, "");
  EXPECT_EQ(r.error, "");
}

}  // namespace zovezodid::prueba
