#pragma once

// What a runtime emitter leaves in a new code buffer, for the structure
// tests: its labels in the order of their positions and the symbols its code
// refers to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zovezodid/x64/buffer.h"

namespace zovezodid::prueba {

struct Emitido {
  std::vector<std::string> etiquetas;  // in the order of their positions
  std::vector<int64_t> posiciones;     // of those labels
  std::set<std::string> referencias;   // every rel32 target
  // The targets by routine: the last label at or before each reference.
  std::map<std::string, std::set<std::string>> por_rutina;
  int64_t tamano = 0;
  size_t datos = 0;  // literal-pool records
};

inline Emitido emitir(const std::function<void(BufferCodigo&)>& emisor) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emisor(b);
  Emitido e;
  std::vector<std::pair<int64_t, std::string>> etiquetas;
  for (const auto& cubeta : b.etiquetas) {
    for (const auto& [nombre, pos] : cubeta) etiquetas.emplace_back(pos, nombre);
  }
  std::sort(etiquetas.begin(), etiquetas.end());
  for (const auto& [pos, nombre] : etiquetas) {
    e.etiquetas.push_back(nombre);
    e.posiciones.push_back(pos);
  }
  for (const ParcheRel32& p : parches_buffer(b)) {
    std::string rutina;
    for (const auto& [pos, nombre] : etiquetas) {
      if (pos <= p.fin_campo - 4) rutina = nombre;
    }
    e.por_rutina[rutina].insert(p.etiqueta);
    e.referencias.insert(p.etiqueta);
  }
  e.tamano = b.posicion;
  e.datos = b.lista_datos.size();
  return e;
}

// One emitter of routines: its labels in order, the first at the start of
// the buffer, and every symbol its code refers to.
struct CasoRutinas {
  const char* emisor;
  std::function<void(BufferCodigo&)> emitir;
  std::vector<std::string> etiquetas;
  std::set<std::string> referencias;
};

// Exactly those labels and references, and no literal-pool record.
inline void comprobar(const CasoRutinas& c) {
  const Emitido e = emitir(c.emitir);
  EXPECT_EQ(e.etiquetas, c.etiquetas) << c.emisor;
  ASSERT_FALSE(e.posiciones.empty()) << c.emisor;
  EXPECT_EQ(e.posiciones.front(), 0) << c.emisor;
  EXPECT_EQ(e.referencias, c.referencias) << c.emisor;
  EXPECT_EQ(e.datos, 0u) << c.emisor << ": no literal-pool records";
}

}  // namespace zovezodid::prueba
