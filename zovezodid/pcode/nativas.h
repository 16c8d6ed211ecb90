#pragma once

#include <array>
#include <cstdint>

namespace zovezodid {

struct FilaNativa {
  uint32_t aridad;    // argument count, the b of CALL_NATIVE
  int version_menor;  // lowest p-code level 1.N whose modules may call it
};

inline constexpr int NUM_NATIVAS = 70;

// The natives that CALL_NATIVE names, by number.
inline constexpr std::array<FilaNativa, NUM_NATIVAS> tabla_nativas = {{
    {1, 0},   // 0 print a value and a newline
    {1, 0},   // 1 length
    {2, 0},   // 2 append to an arreglo
    {1, 0},   // 3 remove the last element
    {1, 0},   // 4 type name
    {1, 0},   // 5 value as text
    {1, 0},   // 6 value as entero
    {1, 0},   // 7 byte value to a 1-byte cadena
    {1, 0},   // 8 byte value of a 1-byte cadena
    {3, 0},   // 9 slice of a cadena
    {1, 0},   // 10 read a whole file
    {2, 0},   // 11 write a whole file
    {0, 0},   // 12 command-line arguments
    {0, 0},   // 13 one line of standard input
    {1, 0},   // 14 fail with a message
    {2, 0},   // 15 join cadenas with a separator
    {0, 1},   // 16 new mapa
    {2, 1},   // 17 key present in a mapa
    {1, 1},   // 18 keys of a mapa
    {2, 1},   // 19 remove a key
    {1, 1},   // 20 value as real
    {1, 2},   // 21 canonical path
    {1, 3},   // 22 create a directory
    {1, 3},   // 23 delete a file
    {1, 3},   // 24 remove a directory
    {2, 4},   // 25 rename
    {1, 4},   // 26 file status
    {1, 4},   // 27 list a directory
    {2, 5},   // 28 set permissions
    {2, 5},   // 29 open a descriptor
    {1, 5},   // 30 close a descriptor
    {2, 5},   // 31 read from a descriptor
    {2, 5},   // 32 write to a descriptor
    {3, 5},   // 33 set a descriptor's position
    {1, 5},   // 34 flush a descriptor
    {0, 6},   // 35 wall-clock time
    {0, 6},   // 36 monotonic clock
    {1, 6},   // 37 sleep
    {1, 6},   // 38 environment variable
    {0, 6},   // 39 current directory
    {1, 6},   // 40 change directory
    {1, 6},   // 41 system fact
    {0, 7},   // 42 process id
    {0, 7},   // 43 parent process id
    {3, 7},   // 44 start a child process
    {1, 7},   // 45 wait for a child process
    {0, 7},   // 46 create a pipe
    {2, 7},   // 47 signal a process
    {1, 8},   // 48 open an IPv4 socket
    {3, 8},   // 49 connect
    {3, 8},   // 50 bind
    {2, 8},   // 51 listen
    {1, 8},   // 52 accept
    {2, 8},   // 53 send
    {2, 8},   // 54 receive
    {4, 8},   // 55 send to an address
    {2, 8},   // 56 receive with the sender's address
    {1, 8},   // 57 local port
    {2, 8},   // 58 socket time-out
    {3, 9},   // 59 wait for readiness
    {2, 9},   // 60 non-blocking mode
    {2, 9},   // 61 address reuse
    {2, 9},   // 62 shut a connection down
    {1, 9},   // 63 pending socket error
    {1, 10},  // 64 open an IPv6 socket
    {3, 10},  // 65 connect over IPv6
    {3, 10},  // 66 bind over IPv6
    {4, 10},  // 67 send to an IPv6 address
    {2, 10},  // 68 receive with the IPv6 sender
    {1, 10},  // 69 local IPv6 port
}};

namespace detalle {
constexpr std::array<uint32_t, NUM_NATIVAS> columna_aridades() {
  std::array<uint32_t, NUM_NATIVAS> r{};
  for (int n = 0; n < NUM_NATIVAS; ++n) r[n] = tabla_nativas[n].aridad;
  return r;
}
}  // namespace detalle

// aridad_nativas[n]: the argument count of native n (the arity column above).
inline constexpr std::array<uint32_t, NUM_NATIVAS> aridad_nativas = detalle::columna_aridades();

}  // namespace zovezodid
