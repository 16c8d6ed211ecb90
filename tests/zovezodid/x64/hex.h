#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace prueba {

// "48 8B 04 24" for the bytes 0x48 0x8B 0x04 0x24.
inline std::string hex(std::string_view bytes) {
  std::string s;
  char cifras[4];
  for (unsigned char c : bytes) {
    std::snprintf(cifras, sizeof cifras, "%02X", c);
    if (!s.empty()) s += ' ';
    s += cifras;
  }
  return s;
}

// The bytes of a text such as "48 8B 04 24"; blanks are ignored.
inline std::string de_hex(std::string_view texto) {
  std::string s;
  int alto = -1;
  for (char c : texto) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (alto < 0) {
      alto = v;
    } else {
      s += static_cast<char>(alto * 16 + v);
      alto = -1;
    }
  }
  return s;
}

}  // namespace prueba

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "zovezodid/x64/buffer.h"

namespace prueba {

// The code appended so far, placeholders still zero.
inline std::string codigo(const zovezodid::BufferCodigo& buffer) { return zovezodid::codigo_buffer(buffer); }

// The code of a buffer before assembly as text: bytes in hex, each rel32
// placeholder as [target], each label defined in the code as {name} before
// the byte it names (labels at one position in name order).
inline std::string vista(zovezodid::BufferCodigo& b) {
  std::map<int64_t, std::string> parches;  // by the position of the field
  for (const auto& p : zovezodid::parches_buffer(b)) parches[p.fin_campo - 4] = p.etiqueta;
  std::vector<std::pair<int64_t, std::string>> etiquetas;
  for (const auto& mapa : b.etiquetas) {
    for (const auto& [nombre, pos] : mapa) etiquetas.emplace_back(pos, nombre);
  }
  std::sort(etiquetas.begin(), etiquetas.end());
  std::string s;
  auto agregar = [&s](const std::string& t) {
    if (!s.empty()) s += ' ';
    s += t;
  };
  size_t e = 0;
  auto etiquetas_hasta = [&](int64_t p) {
    while (e < etiquetas.size() && etiquetas[e].first <= p) agregar("{" + etiquetas[e++].second + "}");
  };
  const std::string codigo = zovezodid::codigo_buffer(b);
  for (int64_t pos = 0; pos < static_cast<int64_t>(codigo.size());) {
    etiquetas_hasta(pos);
    auto parche = parches.find(pos);
    if (parche != parches.end()) {
      agregar("[" + parche->second + "]");
      pos += 4;
      continue;
    }
    agregar(hex(codigo.substr(static_cast<size_t>(pos), 1)));
    ++pos;
  }
  etiquetas_hasta(static_cast<int64_t>(codigo.size()));
  return s;
}

// The same notation with blanks normalised, for expected texts.
inline std::string normal(std::string_view t) {
  std::string s;
  bool blanco = false;
  for (char c : t) {
    if (c == ' ' || c == '\n') {
      blanco = !s.empty();
      continue;
    }
    if (blanco) s += ' ';
    blanco = false;
    s += c;
  }
  return s;
}

}  // namespace prueba
