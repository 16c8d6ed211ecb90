#include "zovezodid/generador/generar_windows_antiguos.h"

#include <array>

#include "zovezodid/pe/imagenes_antiguas.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

namespace {

using Constructor = std::string (*)(std::string_view);

// By ImagenAntigua.
constexpr std::array<Constructor, 12> kConstructores = {
    imagen_windows_etapa5e, imagen_windows_v13,  imagen_windows_v14a, imagen_windows_v14b,
    imagen_windows_v14c,    imagen_windows_v15a, imagen_windows_v15c, imagen_windows_v15d,
    imagen_windows_v16a,    imagen_windows_v16b, imagen_windows_v16c, imagen_windows_v16d,
};

std::string terminar(TraduccionAntigua t) {
  const std::string codigo = x64_ensamblar(t.buffer);
  return imagen_windows_antigua(t.imagen, codigo);
}

}  // namespace

std::string imagen_windows_antigua(ImagenAntigua imagen, std::string_view codigo_final) {
  return kConstructores.at(static_cast<size_t>(imagen))(codigo_final);
}

std::string generar_windows_etapa5e(ModuloPcode& m) { return terminar(traducir_windows_etapa5e(m)); }
std::string generar_windows_v13(ModuloPcode& m) { return terminar(traducir_windows_v13(m)); }
std::string generar_windows_v14(ModuloPcode& m) { return terminar(traducir_windows_v14(m)); }
std::string generar_windows_v15(ModuloPcode& m) { return terminar(traducir_windows_v15(m)); }
std::string generar_windows_v16a(ModuloPcode& m) { return terminar(traducir_windows_v16a(m)); }
std::string generar_windows_v16b(ModuloPcode& m) { return terminar(traducir_windows_v16b(m)); }
std::string generar_windows_v16c(ModuloPcode& m) { return terminar(traducir_windows_v16c(m)); }
std::string generar_windows_v16d(ModuloPcode& m) { return terminar(traducir_windows_v16d(m)); }

}  // namespace zovezodid
