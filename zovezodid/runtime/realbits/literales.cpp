#include "zovezodid/runtime/realbits/literales.h"

namespace zovezodid::realbits_literales {

std::string fuente_cpp(std::string_view bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s =
      "// Generated from realbits.zps by zv_literales_realbits. Do not edit.\n"
      "#include \"zovezodid/runtime/realbits/literales.h\"\n\n"
      "namespace zovezodid::realbits_literales {\n\n"
      "const std::string_view piezas[] = {\n";
  for (size_t p = 0; p < bytes.size(); p += BYTES_POR_PIEZA) {
    const std::string_view pieza = bytes.substr(p, BYTES_POR_PIEZA);
    s += "    {";
    for (size_t i = 0; i < pieza.size(); ++i) {
      if (i % 16 == 0) s += i == 0 ? "\"" : "\n     \"";
      const auto c = static_cast<unsigned char>(pieza[i]);
      s += "\\x";
      s += hex[c >> 4];
      s += hex[c & 15];
      if (i % 16 == 15 || i + 1 == pieza.size()) s += '"';
    }
    s += ",\n     " + std::to_string(pieza.size()) + "},\n";
  }
  s +=
      "};\n\n"
      "const size_t num_piezas = std::size(piezas);\n\n"
      "}  // namespace zovezodid::realbits_literales\n";
  return s;
}

}  // namespace zovezodid::realbits_literales
