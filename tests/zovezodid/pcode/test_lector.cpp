/*
 * Checks the reader functions that walk a byte string from a position, with little-endian numbers
 * and cadenas stored as a four-byte length and their bytes. A failed read ends the process, so
 * each one runs in a child with a fresh reader.
 */
#include <string>

#include "tests/zovezodid/pcode/esperar.h"
#include "zovezodid/pcode/lector.h"

using namespace zovezodid;

TEST(LectorBytes, LeeYAvanza) {
  // The position goes to 1, 5 and then 11, past the length 2 and "hi". The explicit size 14 keeps
  // the zero bytes.
  const std::string b("\x07\x01\x02\x03\x04\x02\x00\x00\x00hiXYZ", 14);
  LectorBytes l{b, 0};
  EXPECT_EQ(leer_u8(l), 7u);
  EXPECT_EQ(leer_u32(l), 0x04030201u);
  EXPECT_EQ(leer_cadena(l), "hi");
  EXPECT_EQ(l.posicion, 11u);
  EXPECT_EQ(leer_bytes(l, 0), "");
  EXPECT_EQ(leer_bytes(l, 3), "XYZ");
  EXPECT_EQ(l.posicion, b.size());
}

TEST(LectorBytes, NombreValido) {
  const std::string b("\x03\x00\x00\x00" "abc", 7);
  LectorBytes l{b, 0};
  EXPECT_EQ(leer_nombre(l), "abc");
}

TEST(LectorBytes, Truncado) {
  const std::string tres("abc");
  EXPECT_RECHAZO(([&] { LectorBytes l{tres, 0}; leer_bytes(l, 4); }()), "archivo truncado");
  // A negative length must fail like one past the end.
  EXPECT_RECHAZO(([&] { LectorBytes l{tres, 0}; leer_bytes(l, -1); }()), "archivo truncado");
  EXPECT_RECHAZO(([&] { LectorBytes l{tres, 3}; leer_u8(l); }()), "archivo truncado");
  EXPECT_RECHAZO(([&] { LectorBytes l{tres, 0}; leer_u32(l); }()), "archivo truncado");
  const std::string larga("\x05\x00\x00\x00" "abcd", 8);
  EXPECT_RECHAZO(([&] { LectorBytes l{larga, 0}; leer_cadena(l); }()), "archivo truncado");
  // A truncated name is "archivo truncado", not "nombre invalido".
  EXPECT_RECHAZO(([&] { LectorBytes l{larga, 0}; leer_nombre(l); }()), "archivo truncado");
}

TEST(LectorBytes, NombreInvalido) {
  const std::string vacio("\x00\x00\x00\x00", 4);
  const std::string con_cero("\x03\x00\x00\x00" "a\0b", 7);
  EXPECT_RECHAZO(([&] { LectorBytes l{vacio, 0}; leer_nombre(l); }()), "nombre invalido");
  EXPECT_RECHAZO(([&] { LectorBytes l{con_cero, 0}; leer_nombre(l); }()), "nombre invalido");
}
