#pragma once
// Image builders of the earlier p-code levels. Each takes the final code and
// returns the complete PE32+ image; code longer than 0x400000 bytes fails with
// "Windows: codigo excesivo".
#include <cstdint>
#include <string>
#include <string_view>

namespace zovezodid {

// .idata offset of the SHELL32.dll address table of the small import
// sections: the builders of levels 1.0 to 1.3, and of 1.4A and 1.4B. The
// later builders keep it where the current image does.
inline constexpr int64_t kIatShell32HastaV13 = 368;
inline constexpr int64_t kIatShell32V14 = 384;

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
