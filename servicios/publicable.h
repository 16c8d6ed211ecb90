#pragma once

#include <string_view>

namespace servicios {

// True when the path names a regular file of 1 to 33,554,432 bytes; a status
// failure, a link, a directory or any other kind gives false. The path must
// keep the layer's contract.
bool archivo_publicable(std::string_view ruta);

}  // namespace servicios
