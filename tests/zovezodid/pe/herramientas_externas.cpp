/*
 * Runs command lines and picks fields out of the text that llvm-readobj prints. salida_de captures
 * a command's output; the parsers walk such text line by line, trim each line with recortar and
 * carry the last block, DLL name or slot forward to the lines after it. exportaciones_readobj runs
 * the tool itself, while the other two parsers take text already captured.
 */
#include "tests/zovezodid/pe/herramientas_externas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace prueba_pe {

std::string salida_de(const std::string& orden) {
  std::string salida;
  FILE* p = popen(orden.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "popen: " << orden;
    return salida;
  }
  char bufer[4096];
  size_t n;
  while ((n = fread(bufer, 1, sizeof bufer, p)) > 0) salida.append(bufer, n);
  const int estado = pclose(p);
  EXPECT_EQ(estado, 0) << orden;
  return salida;
}

std::string recortar(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  const size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::map<std::string, std::string> campos_readobj(const std::string& texto) {
  std::map<std::string, std::string> campos;
  std::istringstream in(texto);
  std::string linea, bloque;
  int seccion = 0;
  while (std::getline(in, linea)) {
    const std::string l = recortar(linea);
    if (l.size() > 2 && l.substr(l.size() - 2) == " {") {
      bloque = l.substr(0, l.size() - 2);
      // Section blocks share one name, so a running number keeps their keys apart, as in
      // "Section2.Name"; without it emplace would keep the first section's values only.
      if (bloque == "Section") bloque += std::to_string(++seccion);
      continue;
    }
    const size_t dos = l.find(": ");
    if (dos == std::string::npos) continue;
    campos.emplace(bloque + "." + l.substr(0, dos), l.substr(dos + 2));
  }
  return campos;
}

std::vector<ImportacionPe> importaciones_readobj(const std::string& texto) {
  std::vector<ImportacionPe> r;
  std::istringstream in(texto);
  std::string linea, dll;
  uint32_t slot = 0;
  while (std::getline(in, linea)) {
    const std::string l = recortar(linea);
    if (l.rfind("Name: ", 0) == 0) dll = l.substr(6);
    if (l.rfind("ImportAddressTableRVA: ", 0) == 0) slot = std::stoul(l.substr(23), nullptr, 16);
    if (l.rfind("Symbol: ", 0) == 0) {
      ImportacionPe imp;
      imp.dll = dll;
      // The last " (" starts the parenthesised number after the symbol, so "Symbol: ExitProcess
      // (0)" gives "ExitProcess".
      imp.funcion = l.substr(8, l.rfind(" (") - 8);
      imp.rva_slot = slot;
      // Slots are 8 bytes wide: a table at 0x4010D0 gives 0x4010D0, then 0x4010D8, until the next
      // address-table line.
      slot += 8;
      r.push_back(imp);
    }
  }
  return r;
}

std::set<std::string> exportaciones_readobj(const std::string& readobj, const std::string& dll) {
  std::set<std::string> nombres;
  std::istringstream in(salida_de(readobj + " --coff-exports '" + dll + "'"));
  std::string linea;
  while (std::getline(in, linea)) {
    const std::string l = recortar(linea);
    if (l.rfind("Name: ", 0) == 0) nombres.insert(l.substr(6));
  }
  return nombres;
}

}  // namespace prueba_pe
