#pragma once
// Image builders of the earlier p-code levels. Each takes the final code and
// returns the complete PE32+ image; code longer than 0x400000 bytes fails with
// "Windows: codigo excesivo".
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/pe/simbolo_fijo.h"

namespace zovezodid {

std::string imagen_windows_etapa5e(std::string_view codigo_final);
std::string imagen_windows_v13(std::string_view codigo_final);
std::string imagen_windows_v14a(std::string_view codigo_final);
std::string imagen_windows_v14b(std::string_view codigo_final);
std::string imagen_windows_v14c(std::string_view codigo_final);
std::string imagen_windows_v15a(std::string_view codigo_final);
std::string imagen_windows_v15c(std::string_view codigo_final);
std::string imagen_windows_v15d(std::string_view codigo_final);
std::string imagen_windows_v16a(std::string_view codigo_final);
std::string imagen_windows_v16b(std::string_view codigo_final);
std::string imagen_windows_v16c(std::string_view codigo_final);
std::string imagen_windows_v16d(std::string_view codigo_final);

// The builders above, in that order.
enum class ImagenAntigua { etapa5e, v13, v14a, v14b, v14c, v15a, v15c, v15d, v16a, v16b, v16c, v16d };

// The image that the builder `imagen` makes of the finished code.
std::string imagen_windows_antigua(ImagenAntigua imagen, std::string_view codigo_final);

// The fixed symbols of that builder's images, where it lays out their import
// slots and arena objects: every KERNEL32.dll slot it imports, iat_argv,
// iat_rtlversion with ntdll.dll, and the heap, path_scratch and (with the
// descriptor page) fd_table.
std::vector<SimboloFijo> simbolos_imagen_antigua(ImagenAntigua imagen);

}  // namespace zovezodid
