#pragma once

#include <cstdint>

// The uses of a translation, one bit each: the runtime parts a program pulls
// in, the socket features the pre-scan finds, and the larger arena. The native
// table gives every native its uses, the current driver gathers those of the
// whole module in one mask, and the image writer reads the bits of
// BanderasUso (pe/banderas_uso.h) from that same mask.
namespace zovezodid {

using Usos = uint64_t;

namespace uso {
// Set while the native is translated.
inline constexpr Usos estado = Usos{1} << 0;
inline constexpr Usos listar = Usos{1} << 1;
inline constexpr Usos permisos = Usos{1} << 2;  // w15a_permisos or w110n_permisos_ruta
inline constexpr Usos descriptores = Usos{1} << 3;
inline constexpr Usos lectura_escritura = Usos{1} << 4;
inline constexpr Usos posicionar = Usos{1} << 5;
inline constexpr Usos procesos = Usos{1} << 6;
inline constexpr Usos tuberias = Usos{1} << 7;
inline constexpr Usos senales = Usos{1} << 8;
// Found by the pre-scan of the current driver.
inline constexpr Usos sockets = Usos{1} << 9;
inline constexpr Usos connect = Usos{1} << 10;
inline constexpr Usos bind = Usos{1} << 11;
inline constexpr Usos listen = Usos{1} << 12;
inline constexpr Usos accept = Usos{1} << 13;
inline constexpr Usos send = Usos{1} << 14;
inline constexpr Usos recv = Usos{1} << 15;
inline constexpr Usos sendto = Usos{1} << 16;
inline constexpr Usos recvfrom = Usos{1} << 17;
inline constexpr Usos puerto_local = Usos{1} << 18;
inline constexpr Usos tiempo_socket = Usos{1} << 19;
inline constexpr Usos espera_sockets = Usos{1} << 20;
inline constexpr Usos no_bloqueante = Usos{1} << 21;
inline constexpr Usos reutilizar_socket = Usos{1} << 22;
inline constexpr Usos shutdown = Usos{1} << 23;
inline constexpr Usos getsockopt = Usos{1} << 24;
inline constexpr Usos abrir6 = Usos{1} << 25;
inline constexpr Usos conectar6 = Usos{1} << 26;
inline constexpr Usos vincular6 = Usos{1} << 27;
inline constexpr Usos enviar6 = Usos{1} << 28;
inline constexpr Usos recibir6 = Usos{1} << 29;
inline constexpr Usos puerto6 = Usos{1} << 30;
inline constexpr Usos sockets_110 = Usos{1} << 31;  // the socket tables of level 1.10
// No native's: the driver's --arena-128.
inline constexpr Usos arena_128 = Usos{1} << 32;

// The two groups of the natives' uses.
inline constexpr Usos kEmision = (sockets - 1);
inline constexpr Usos kPreexploracion = (arena_128 - 1) & ~kEmision;
}  // namespace uso

// The condition `cuando` holds for `usos`: one of its uses is there, or it
// names none.
constexpr bool se_cumple(Usos cuando, Usos usos) { return cuando == 0 || (usos & cuando) != 0; }

}  // namespace zovezodid
