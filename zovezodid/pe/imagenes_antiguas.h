#pragma once
// Image builders of the earlier p-code levels. Each takes the final code and
// returns the complete PE32+ image; code longer than 0x400000 bytes fails with
// "Windows: codigo excesivo".
#include <string>
#include <string_view>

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

}  // namespace zovezodid
