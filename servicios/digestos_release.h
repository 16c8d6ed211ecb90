#pragma once

// The digests of the files a release installs, fixed when the library is
// built: from the release manifest, or for a test build from the stand-in
// files of the tests tree. The table is generated; see the README.

#include <span>
#include <string_view>

namespace servicios {

struct DigestoRelease {
  std::string_view plataforma;
  std::string_view archivo;
  std::string_view digesto;  // 64 lower-case hexadecimal characters
};

// Per platform the tool catalogue in its order, then the publisher; 17 rows,
// every digest different.
std::span<const DigestoRelease> digestos_release();

}  // namespace servicios
