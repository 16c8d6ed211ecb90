#pragma once

#include <array>
#include <string_view>

#include "zovezodid/usos.h"

namespace zovezodid {

// The feature flags that the code generator hands to the image writer: the
// uses mask of the translation, of which the image writer reads the 19 bits
// of kBanderasUso. They choose the imports and the size of the arena; the
// generator keeps the implications between the socket flags.
using BanderasUso = Usos;

struct BanderaUso {
  std::string_view nombre;
  Usos bit;
};

// The 19 flags, by name, in the order the image writer takes them.
inline constexpr std::array<BanderaUso, 19> kBanderasUso = {{
    {"usa_procesos", uso::procesos},
    {"arena_128", uso::arena_128},
    {"usa_tuberias", uso::tuberias},
    {"usa_senales", uso::senales},
    {"usa_sockets", uso::sockets},
    {"usa_connect", uso::connect},
    {"usa_bind", uso::bind},
    {"usa_listen", uso::listen},
    {"usa_accept", uso::accept},
    {"usa_send", uso::send},
    {"usa_recv", uso::recv},
    {"usa_sendto", uso::sendto},
    {"usa_recvfrom", uso::recvfrom},
    {"usa_sockets_110", uso::sockets_110},
    {"usa_espera_sockets", uso::espera_sockets},
    {"usa_no_bloqueante", uso::no_bloqueante},
    {"usa_shutdown", uso::shutdown},
    {"usa_getsockopt", uso::getsockopt},
    {"usa_permisos_ruta", uso::permisos},
}};

}  // namespace zovezodid
