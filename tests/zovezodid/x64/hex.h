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

// The code appended so far, placeholders still zero.
template <class B>
std::string codigo(const B& buffer) {
  std::string s;
  for (const auto& p : buffer.partes) s += p;
  return s;
}

}  // namespace prueba
