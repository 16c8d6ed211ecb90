/*
 * Checks the two functions that fetch data from a loaded module: decodificar_instruccion, which
 * unpacks one 13-byte record, and leer_u32_en, which reads a little-endian number at an offset.
 * Out-of-range requests end the process with status 1 and no message.
 */
#include <string>

#include "tests/zovezodid/pcode/esperar.h"
#include "zovezodid/pcode/modulo.h"

using namespace zovezodid;

TEST(DecodificarInstruccion, RegistroDeTreceBytes) {
  ModuloPcode m;
  // A zeroed record comes first, so index 1 must start at byte 13: opcode 0x21 is 33 and a is
  // 0x22, or 34.
  m.instrucciones = std::string(13, '\0') +
                    std::string("\x21\x22\x00\x00\x00\x01\x00\x00\x00\x07\x00\x00\x00", 13);
  m.num_instrucciones = 2;
  const InstruccionPcode i = decodificar_instruccion(m, 1);
  EXPECT_EQ(i.opcode, 33);
  EXPECT_EQ(i.a, 34u);
  EXPECT_EQ(i.b, 1u);
  EXPECT_EQ(i.linea, 7u);
}

TEST(DecodificarInstruccion, OpcodeYOperandosSinSigno) {
  ModuloPcode m;
  m.instrucciones = std::string("\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x80\xFE\xFF\xFF\xFF", 13);
  m.num_instrucciones = 1;
  const InstruccionPcode i = decodificar_instruccion(m, 0);
  EXPECT_EQ(i.opcode, 255);
  EXPECT_EQ(i.a, 0xFFFFFFFFu);
  EXPECT_EQ(i.b, 0x80000000u);
  EXPECT_EQ(i.linea, 0xFFFFFFFEu);
}

TEST(DecodificarInstruccion, FueraDeRangoTerminaSinMensaje) {
  ModuloPcode m;
  m.instrucciones = std::string(26, '\0');
  m.num_instrucciones = 2;
  EXPECT_FATAL(decodificar_instruccion(m, 2));
  // Cut to 32 bits this index would be 0, a valid one.
  EXPECT_FATAL(decodificar_instruccion(m, uint64_t{1} << 40));
  // A record count larger than the stored bytes.
  m.num_instrucciones = 3;
  // Record 2 needs bytes 26 to 38, and just 26 are stored.
  EXPECT_FATAL(decodificar_instruccion(m, 2));
  m.instrucciones.resize(30);
  EXPECT_FATAL(decodificar_instruccion(m, 2));
}

TEST(LeerU32En, LittleEndianEnCualquierDesplazamiento) {
  const std::string b("\x01\x02\x03\x04\x05", 5);
  EXPECT_EQ(leer_u32_en(b, 0), 0x04030201u);
  EXPECT_EQ(leer_u32_en(b, 1), 0x05040302u);
}

TEST(LeerU32En, ConstanteDeOchoBytes) {
  const std::string contenido("\xF9\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8);
  const uint64_t v = leer_u32_en(contenido, 0) | uint64_t{leer_u32_en(contenido, 4)} << 32;
  EXPECT_EQ(v, 0x7FFFFFFFFFFFFFF9u);
}

TEST(LeerU32En, MasAllaDelFinTerminaSinMensaje) {
  const std::string b(5, 'x');
  EXPECT_FATAL(leer_u32_en(b, 2));
  EXPECT_FATAL(leer_u32_en(b, 5));
  // Offset plus 4 wraps around to 3 here, so a plain sum would seem to fit.
  EXPECT_FATAL(leer_u32_en(b, ~uint64_t{0}));
  EXPECT_FATAL(leer_u32_en(std::string(), 0));
}
