/*
 * Checks how machine code is gathered in a BufferCodigo and turned into final bytes. Emitting
 * appends parts, x64_rel32 adds a zero field with a fixup, labels record positions or planted
 * values, and x64_ensamblar puts the interned data behind the code and fills each field with
 * target minus field end. Tests on the Buffer fixture run for the sparse and the plain label
 * tables alike. Failures end the process with code 1, so they are provoked inside EXPECT_EXIT,
 * whose child process leaves the parent's buffer as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/x64/buffer.h"

using namespace zovezodid;
using prueba::de_hex;
using prueba::hex;

namespace {

const char* const kPrefijo = "^Quivrena: error de ejecucion: backend x86-64: ";

// The pattern is anchored at both ends, so nothing else may be written to standard error. The
// message is inserted unescaped and is read as a regular expression.
std::string fallo(const std::string& mensaje) { return kPrefijo + mensaje + "\n$"; }

}  // namespace

// A value wider than the field loses its high bits: 0x12345 in 16 bits keeps 0x2345, written low
// byte first as 45 23. Negative values appear in two's complement, so -0x80000 is FFF80000 and
// gives 00 00 F8 FF.
TEST(BytesLe, DosComplementoYBitsAltosDescartados) {
  struct Caso {
    std::string obtenido, esperado;
  } casos[] = {
      {bytes_le16(0x12345), "45 23"},
      {bytes_le16(-1), "FF FF"},
      {bytes_le32(-0x80000), "00 00 F8 FF"},
      {bytes_le32(0x123456789), "89 67 45 23"},
      {bytes_le32(-1), "FF FF FF FF"},
      {bytes_le64(0), "00 00 00 00 00 00 00 00"},
      {bytes_le64(-1), "FF FF FF FF FF FF FF FF"},
      {bytes_le64(INT64_MIN), "00 00 00 00 00 00 00 80"},
      {bytes_le64(0x0102030405060708), "08 07 06 05 04 03 02 01"},
  };
  for (const auto& c : casos) EXPECT_EQ(hex(c.obtenido), c.esperado);
}

// The bucket numbers are fixed here as literals, and the sparse-form test below indexes the tables
// with two of them, 31 and 70. A change to the hash has to change both tests.
TEST(TablaBuffer, Cubetas) {
  struct Caso {
    std::string clave;
    int cubeta;
  } casos[] = {
      {"fn:0", 70}, {"fatal", 31}, {"ip:0", 135}, {"dato:0", 88}, {"", 0}, {std::string(300, 'a'), 44},
  };
  for (const auto& c : casos) EXPECT_EQ(cubeta_buffer(c.clave), c.cubeta) << c.clave.size() << " bytes";
  // Only the length and the last 16 bytes count.
  EXPECT_EQ(cubeta_buffer("x" + std::string(16, 'q')), cubeta_buffer("y" + std::string(16, 'q')));
  // With 15 q's the key has 16 bytes, so its first letter still lies within the part that is
  // hashed; with 16 q's it falls just outside.
  EXPECT_NE(cubeta_buffer("x" + std::string(15, 'q')), cubeta_buffer("y" + std::string(15, 'q')));
}

// "fatal" must land in map 31 and "fn:0" must select map 70. The addresses are compared, since
// tabla_buffer has to return the table inside the buffer and not an equal copy.
TEST(TablaBuffer, FormaDispersaUsaLaCubetaDeLaClave) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  ASSERT_EQ(b.etiquetas.size(), 256u);
  ASSERT_EQ(b.indice_datos.size(), 256u);
  EXPECT_TRUE(b.disperso);
  x64_etiqueta(b, "fatal");
  EXPECT_EQ(b.etiquetas[31].count("fatal"), 1u);
  EXPECT_EQ(&tabla_buffer(b, tabla_etiquetas, "fn:0"), &b.etiquetas[70]);
  const std::string etiqueta = x64_dato(b, "ab");
  EXPECT_EQ(tabla_buffer(b, tabla_indice_datos, "ab").at("ab"), etiqueta);
  EXPECT_EQ(&tabla_buffer(b, tabla_indice_datos, "ab"), &b.indice_datos[cubeta_buffer("ab")]);
}

// The plain form has a single map for labels and one for data, so any key selects index 0. The
// label gets value 0 because no code has been emitted before it.
TEST(TablaBuffer, FormaPlanaUsaUnSoloMapa) {
  BufferCodigo b = nuevo_buffer_codigo();
  ASSERT_EQ(b.etiquetas.size(), 1u);
  ASSERT_EQ(b.indice_datos.size(), 1u);
  EXPECT_FALSE(b.disperso);
  EXPECT_EQ(&tabla_buffer(b, tabla_etiquetas, "fn:0"), &b.etiquetas[0]);
  EXPECT_EQ(&tabla_buffer(b, tabla_indice_datos, "x"), &b.indice_datos[0]);
  x64_etiqueta(b, "fatal");
  EXPECT_EQ(b.etiquetas[0].at("fatal"), 0);
}

// Everything below holds for both forms.
class Buffer : public testing::TestWithParam<bool> {
 protected:
  // The parameter true selects the sparse form. Tests build their buffers here, so one body covers
  // both layouts.
  BufferCodigo nuevo() const { return GetParam() ? nuevo_buffer_codigo_disperso() : nuevo_buffer_codigo(); }
};

INSTANTIATE_TEST_SUITE_P(Formas, Buffer, testing::Values(true, false),
                         [](const auto& i) { return i.param ? "dispersa" : "plana"; });

// An empty string still counts as a part although the position stays put: three calls give three
// parts but only 3 bytes. Fixups refer to parts by index, so this count matters.
TEST_P(Buffer, EmitirAgregaUnaParteYAvanza) {
  BufferCodigo b = nuevo();
  x64_emitir(b, de_hex("90 90"));
  x64_emitir(b, "");
  x64_emitir(b, de_hex("C3"));
  EXPECT_EQ(b.partes.size(), 3u);
  EXPECT_EQ(b.posicion, 3);
  EXPECT_EQ(hex(x64_ensamblar(b)), "90 90 C3");
}

// The opcode and the four zero bytes are separate parts. After the single 90 the placeholder is
// part 2, and its field ends at 1 + 2 + 4 = 7. The label is then defined at 7 as well, so the
// displacement is 0 and the assembled bytes equal the unpatched ones.
TEST_P(Buffer, Rel32EsDosPartesYUnParche) {
  BufferCodigo b = nuevo();
  x64_emitir(b, de_hex("90"));
  x64_rel32(b, de_hex("0F 84"), "destino");
  EXPECT_EQ(b.partes.size(), 3u);
  EXPECT_EQ(hex(codigo_buffer(b)), "90 0F 84 00 00 00 00");
  ASSERT_EQ(b.parches.size(), 1u);
  const std::vector<ParcheRel32> parches = parches_buffer(b);
  ASSERT_EQ(parches.size(), 1u);
  EXPECT_EQ(parches[0].indice_parte, 2u);
  EXPECT_EQ(parches[0].fin_campo, 7);
  EXPECT_EQ(parches[0].etiqueta, "destino");
  EXPECT_EQ(b.posicion, 7);
  x64_etiqueta(b, "destino");
  EXPECT_EQ(hex(x64_ensamblar(b)), "90 0F 84 00 00 00 00");
}

// Displacements count from the end of the field, not from the start of the instruction: the label
// is at 2 and the field ends at 7, which gives -5, or FB FF FF FF.
TEST_P(Buffer, SaltoAlInicioDeSuPropiaInstruccion) {
  BufferCodigo b = nuevo();
  x64_emitir(b, de_hex("90 90"));
  x64_etiqueta(b, "aqui");
  x64_rel32(b, de_hex("E9"), "aqui");
  EXPECT_EQ(hex(x64_ensamblar(b)), "90 90 E9 FB FF FF FF");
}

// A label may stand behind the last byte, where no instruction follows. Its value is the code
// length, 5, equal to the field end, so the displacement is 0.
TEST_P(Buffer, EtiquetaAlFinalDelCodigo) {
  BufferCodigo b = nuevo();
  x64_rel32(b, de_hex("E8"), "fin");
  x64_etiqueta(b, "fin");
  EXPECT_EQ(hex(x64_ensamblar(b)), "E8 00 00 00 00");
}

TEST_P(Buffer, SinDatosElResultadoEsElCodigo) {
  BufferCodigo b = nuevo();
  x64_emitir(b, de_hex("48 31 C0"));
  x64_etiqueta(b, "x");
  x64_emitir(b, de_hex("C3"));
  EXPECT_EQ(hex(x64_ensamblar(b)), "48 31 C0 C3");
}

// Asking again for bytes already interned returns the earlier label and uses up no number, so
// "dos" is followed by dato:2. The empty string is an entry of its own.
TEST_P(Buffer, DatosInternadosEnOrdenDePrimerUso) {
  BufferCodigo b = nuevo();
  EXPECT_EQ(x64_dato(b, "uno"), "dato:0");
  EXPECT_EQ(x64_dato(b, "dos"), "dato:1");
  EXPECT_EQ(x64_dato(b, "uno"), "dato:0");
  EXPECT_EQ(x64_dato(b, ""), "dato:2");
  // The length is given explicitly because a plain literal would end at the zero byte and make
  // both strings "a". The two differ only after that byte and must get different labels.
  EXPECT_EQ(x64_dato(b, std::string("a\0b", 3)), "dato:3");
  EXPECT_EQ(x64_dato(b, std::string("a\0c", 3)), "dato:4");
  ASSERT_EQ(b.lista_datos.size(), 5u);
  EXPECT_EQ(b.lista_datos[1].etiqueta, "dato:1");
  EXPECT_EQ(b.lista_datos[1].bytes, "dos");
  EXPECT_TRUE(b.partes.empty()) << "interning appends no code";
}

// Data is laid out in the order it was interned, not in the order it is referenced: "AB" comes
// first although the code refers to "CDE" before it.
TEST_P(Buffer, DatosDetrasDelCodigoSinRelleno) {
  BufferCodigo b = nuevo();
  const std::string d0 = x64_dato(b, "AB");
  x64_rel32(b, de_hex("48 8D 05"), x64_dato(b, "CDE"));
  x64_rel32(b, de_hex("48 8D 05"), d0);
  x64_emitir(b, de_hex("C3"));
  // Code is 15 bytes; "AB" at 15, "CDE" at 17.
  EXPECT_EQ(hex(x64_ensamblar(b)),
            "48 8D 05 0A 00 00 00 "  // 17 - 7
            "48 8D 05 01 00 00 00 "  // 15 - 14
            "C3 41 42 43 44 45");
  // Assembly also enters the data labels in the label tables, with their final positions, where
  // they can be looked up afterwards.
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "dato:0").at("dato:0"), 15);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "dato:1").at("dato:1"), 17);
}

// Planting a symbol twice is no duplicate; the later value replaces the earlier. The value need
// not lie within the code: 0x4000E0 minus the field end 6 is 0x4000DA.
TEST_P(Buffer, SimboloPlantadoFueraDelCodigoYElUltimoGana) {
  BufferCodigo b = nuevo();
  x64_rel32(b, de_hex("FF 15"), "iat_exit");
  plantar_simbolo(b, "iat_exit", 0x100);
  plantar_simbolo(b, "iat_exit", 0x4000E0);
  EXPECT_EQ(hex(x64_ensamblar(b)), "FF 15 DA 00 40 00");
}

// The map returned by tabla_buffer is the live table, so an assignment through it counts as
// planting the symbol: 0x401040 - 5 = 0x40103B. An implementation that keeps labels elsewhere must
// still pick up such writes.
TEST_P(Buffer, PlantarEscribiendoElMapaDeLaTabla) {
  BufferCodigo b = nuevo();
  x64_rel32(b, de_hex("E8"), "gc_meta");
  tabla_buffer(b, tabla_etiquetas, "gc_meta")["gc_meta"] = 0x401040;
  EXPECT_EQ(hex(x64_ensamblar(b)), "E8 3B 10 40 00");
}

// The field of the jump ends at 5, so a label at 5 + d gives exactly the displacement d. Both
// INT32 limits are still accepted; substr(1) drops the opcode byte.
TEST_P(Buffer, Rel32EnAmbosExtremosDelRango) {
  for (int64_t d : {int64_t{INT32_MAX}, int64_t{INT32_MIN}}) {
    BufferCodigo b = nuevo();
    x64_rel32(b, de_hex("E9"), "lejos");
    plantar_simbolo(b, "lejos", 5 + d);
    EXPECT_EQ(x64_ensamblar(b).substr(1), bytes_le32(d)) << d;
  }
}

TEST_P(Buffer, Rel32FueraDeRango) {
  for (int64_t d : {int64_t{INT32_MAX} + 1, int64_t{INT32_MIN} - 1, int64_t{INT64_MIN}, int64_t{INT64_MAX}}) {
    BufferCodigo b = nuevo();
    x64_rel32(b, de_hex("E9"), "lejos");
    // The 64-bit extremes are planted as they are, because 5 + INT64_MAX would overflow in the
    // test itself. They must be reported as out of range too, although INT64_MIN minus the field
    // end does not fit in 64 bits.
    plantar_simbolo(b, "lejos", d == INT64_MIN || d == INT64_MAX ? d : 5 + d);
    EXPECT_EXIT(x64_ensamblar(b), testing::ExitedWithCode(1), fallo("rel32 fuera de rango")) << d;
  }
}

// A planted symbol also counts as a definition when x64_etiqueta meets the same name. The opposite
// order, planting over a defined label, replaces the value without failing.
TEST_P(Buffer, EtiquetaDuplicada) {
  BufferCodigo b = nuevo();
  x64_etiqueta(b, "fn:3");
  EXPECT_EXIT(x64_etiqueta(b, "fn:3"), testing::ExitedWithCode(1), fallo("etiqueta duplicada: fn:3"));
  plantar_simbolo(b, "iat_get", 0x4000D0);
  EXPECT_EXIT(x64_etiqueta(b, "iat_get"), testing::ExitedWithCode(1), fallo("etiqueta duplicada: iat_get"));
}

// Interning only reserves the name dato:0; the label is defined during assembly. The clash with
// the planted symbol therefore shows up in x64_ensamblar and not in plantar_simbolo.
TEST_P(Buffer, EtiquetaDeDatoContraSimboloPlantado) {
  BufferCodigo b = nuevo();
  x64_dato(b, "x");
  plantar_simbolo(b, "dato:0", 7);
  EXPECT_EXIT(x64_ensamblar(b), testing::ExitedWithCode(1), fallo("etiqueta duplicada: dato:0"));
}

// Two targets are missing, xh_concat and xreal_bin. The one referenced first is reported, even
// though a reference that resolves stands between them.
TEST_P(Buffer, EtiquetaAusenteLaPrimeraEnOrdenDeCreacion) {
  BufferCodigo b = nuevo();
  x64_rel32(b, de_hex("E8"), "xh_concat");
  x64_rel32(b, de_hex("E8"), "bien");
  x64_rel32(b, de_hex("E8"), "xreal_bin");
  x64_etiqueta(b, "bien");
  EXPECT_EXIT(x64_ensamblar(b), testing::ExitedWithCode(1), fallo("etiqueta ausente: xh_concat"));
}

TEST_P(Buffer, LaPrimeraReferenciaQueFallaSeaCualSeaSuFallo) {
  // A reference to a label defined right after it, one to a label that
  // does not exist and one too far, in both orders.
  for (bool ausente_primero : {true, false}) {
    BufferCodigo b = nuevo();
    x64_rel32(b, de_hex("E9"), "cerca");
    x64_etiqueta(b, "cerca");
    // Fixups are checked in the order they were created, so the position of this reference
    // relative to "lejos" decides which message appears. The jump to "cerca" resolves to 0 and
    // must not hide either failure.
    if (ausente_primero) x64_rel32(b, de_hex("E8"), "falta");
    x64_rel32(b, de_hex("E9"), "lejos");
    if (!ausente_primero) x64_rel32(b, de_hex("E8"), "falta");
    plantar_simbolo(b, "lejos", int64_t{1} << 40);
    EXPECT_EXIT(x64_ensamblar(b), testing::ExitedWithCode(1),
                fallo(ausente_primero ? "etiqueta ausente: falta" : "rel32 fuera de rango"));
  }
}

// Only a number in its plain decimal form may share the numbered label: "ip:7" and "ip:07" are two
// names. 4294967296 is 2^32, which cut to 32 bits would become 0 and collide with "ip:0".
TEST_P(Buffer, EtiquetasDeInstruccionSonNombresComoLosDemas) {
  BufferCodigo b = nuevo();
  // Written differently, so distinct labels; large numbers as well.
  for (const char* e : {"ip:7", "ip:07", "ip:0", "ip:00", "ip:262144", "ip:4294967296", "ip:", "ip:-1", "ipx:7"}) {
    x64_etiqueta(b, e);
    x64_emitir(b, de_hex("90"));
  }
  EXPECT_EXIT(x64_etiqueta(b, "ip:7"), testing::ExitedWithCode(1), fallo("etiqueta duplicada: ip:7"));
  EXPECT_EXIT(x64_etiqueta(b, "ip:262144"), testing::ExitedWithCode(1), fallo("etiqueta duplicada: ip:262144"));
  plantar_simbolo(b, "ip:9", 100);
  EXPECT_EXIT(x64_etiqueta(b, "ip:9"), testing::ExitedWithCode(1), fallo("etiqueta duplicada: ip:9"));
  x64_rel32(b, de_hex("E9"), "ip:07");
  x64_rel32(b, de_hex("E9"), "ip:7");
  x64_rel32(b, de_hex("E9"), "ip:9");
  x64_rel32(b, de_hex("E9"), "ip:4294967296");
  // The nine labels each stand before one byte and so have the values 0 to 8; substr(9) skips
  // those bytes, and the jumps start at position 9.
  EXPECT_EQ(hex(x64_ensamblar(b).substr(9)),
            "E9 F3 FF FF FF "   // 1 - 14
            "E9 ED FF FF FF "   // 0 - 19
            "E9 4C 00 00 00 "   // 100 - 24
            "E9 E8 FF FF FF");  // 5 - 29
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "ip:0").at("ip:0"), 2);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "ip:00").at("ip:00"), 3);
}

// A label named by number and by text is one label: the same definition,
// the same duplicate, the same text in messages and maps.
TEST_P(Buffer, NumerosYNombresSonLaMismaEtiqueta) {
  BufferCodigo b = nuevo();
  EXPECT_EQ(etiqueta_nombrada(b, "ip:7"), etiqueta_instruccion(7));
  EXPECT_EQ(etiqueta_nombrada(b, "div:3:fin"), etiqueta_numerada(b, familia_fija("div:", ":fin"), 3));
  EXPECT_EQ(etiqueta_nombrada(b, "long:12:fin"), etiqueta_numerada(b, "long:", 12, ":fin"));
  // The leading zero makes another text, so this must not be reduced to number 12.
  EXPECT_NE(etiqueta_nombrada(b, "long:12:fin"), etiqueta_nombrada(b, "long:012:fin"));
  EXPECT_EQ(texto_etiqueta(b, etiqueta_numerada(b, "tipo_heap:", 4, ":0")), "tipo_heap:4:0");
  EXPECT_EQ(texto_etiqueta(b, etiqueta_instruccion(9)), "ip:9");
  // A number beyond the families' range is a name like any other.
  const Etiqueta lejana = etiqueta_numerada(b, familia_fija("div:", ":fin"), 5000000);
  EXPECT_EQ(lejana, etiqueta_nombrada(b, "div:5000000:fin"));
  EXPECT_EQ(texto_etiqueta(b, lejana), "div:5000000:fin");

  x64_rel32(b, de_hex("E9"), etiqueta_numerada(b, familia_fija("div:", ":fin"), 3));  // 0..5
  x64_rel32(b, de_hex("E9"), "fn:5");                                                // 5..10
  x64_rel32(b, de_hex("E9"), etiqueta_instruccion(7));                              // 10..15
  x64_etiqueta(b, "div:3:fin");
  x64_etiqueta(b, etiqueta_numerada(b, "ip:", 7));
  EXPECT_EXIT(x64_etiqueta(b, etiqueta_numerada(b, "div:", 3, ":fin")), testing::ExitedWithCode(1),
              fallo("etiqueta duplicada: div:3:fin"));
  // Values may be negative. The jump to fn:5 ends at 10, so its displacement is -5 - 10 = -15, or
  // F1 FF FF FF.
  plantar_simbolo(b, "fn:5", -5);
  // The reference to the undefined label is added inside the child process. The parent's buffer
  // keeps its three jumps and can still be assembled below.
  EXPECT_EXIT(
      {
        x64_rel32(b, de_hex("E8"), etiqueta_numerada(b, familia_fija("suma:", ":cadena"), 9));
        x64_ensamblar(b);
      },
      testing::ExitedWithCode(1), fallo("etiqueta ausente: suma:9:cadena"));
  EXPECT_EQ(hex(x64_ensamblar(b)), "E9 0A 00 00 00 E9 F1 FF FF FF E9 00 00 00 00");
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "div:3:fin").at("div:3:fin"), 15);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "fn:5").at("fn:5"), -5);
}

// A family's labels defined in any order of their numbers keep their values,
// their duplicates and the order in which they were defined.
TEST_P(Buffer, NumerosDeUnaFamiliaEnCualquierOrden) {
  BufferCodigo b = nuevo();
  const uint32_t numeros[] = {40, 7, 900, 8, 6, 41, 1000};
  for (const uint32_t n : numeros) x64_rel32(b, de_hex("E9"), etiqueta_numerada(b, familia_fija("cmp:", ":flags"), n));
  for (const uint32_t n : numeros) {
    x64_etiqueta(b, etiqueta_numerada(b, familia_fija("cmp:", ":flags"), n));
    x64_emitir(b, de_hex("90"));
  }
  EXPECT_EXIT(x64_etiqueta(b, "cmp:8:flags"), testing::ExitedWithCode(1), fallo("etiqueta duplicada: cmp:8:flags"));
  // Planting over a label that is already defined changes its value to 4096 but not its place in
  // the order, as the list below shows.
  plantar_simbolo(b, "cmp:900:flags", 0x1000);
  const std::string codigo = x64_ensamblar(b);
  for (size_t i = 0; i < std::size(numeros); ++i) {
    const int64_t destino = numeros[i] == 900 ? 0x1000 : 35 + static_cast<int64_t>(i);
    // Jump i ends at 5 * (i + 1). The first one, to number 40, gets 35 - 5 = 30; the third, to the
    // planted 900, gets 0x1000 - 15.
    EXPECT_EQ(hex(codigo.substr(5 * i + 1, 4)), hex(bytes_le32(destino - 5 * static_cast<int64_t>(i + 1)))) << i;
  }
  std::vector<std::string> orden;
  for (const auto& mapa : b.etiquetas)
    for (const auto& [nombre, valor] : mapa) orden.push_back(nombre + "=" + std::to_string(valor));
  // Only the plain form keeps the labels in one map and so shows the definition order across them.
  // In the sparse form they are spread over the buckets.
  if (!GetParam()) {
    EXPECT_EQ(orden, (std::vector<std::string>{"cmp:40:flags=35", "cmp:7:flags=36", "cmp:900:flags=4096", "cmp:8:flags=38",
                                                "cmp:6:flags=39", "cmp:41:flags=40", "cmp:1000:flags=41"}));
  }
}

// The maps list the labels in the order they were defined, whatever their
// kind and numbers.
TEST(TablaBuffer, OrdenDeDefinicionEnElMapa) {
  BufferCodigo b = nuevo_buffer_codigo();
  const std::vector<std::string> nombres = {"ip:5", "ip:6", "fatal", "ip:7", "ip:3", "div:9:fin", "ip:2000000",
                                            "div:2:fin", "ip:8", "fn:1", "div:3000:fin", "ip:0", "ip:1", "win_exit"};
  for (const std::string& n : nombres) {
    x64_etiqueta(b, n);
    x64_emitir(b, de_hex("90"));
  }
  std::vector<std::string> orden;
  for (const auto& [nombre, valor] : b.etiquetas.front()) orden.push_back(nombre);
  EXPECT_EQ(orden, nombres);
}

// The same with more families than one byte of the order holds, each label
// defined above, below and between the numbers its family has.
TEST(TablaBuffer, OrdenDeDefinicionConMuchasFamilias) {
  BufferCodigo b = nuevo_buffer_codigo();
  std::vector<std::string> nombres;
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    for (int f = 0; f < 140; ++f) {
      // Each family gets 10 + f, then 20 + f, then 15 + f, so the third number falls between the
      // two already defined. The rounds go through the 140 families in turn, which interleaves the
      // 420 labels.
      const int numero = vuelta == 0 ? 10 : vuelta == 1 ? 20 : 15;
      nombres.push_back("f" + std::to_string(f) + ":" + std::to_string(numero + f) + ":x");
      x64_etiqueta(b, nombres.back());
      x64_emitir(b, de_hex("90"));
    }
  }
  // A second definition fails, among the appended labels and those below.
  for (size_t k = 0; k < nombres.size(); k += 11)
    EXPECT_EXIT(x64_etiqueta(b, nombres[k]), testing::ExitedWithCode(1), fallo("etiqueta duplicada: " + nombres[k]))
        << nombres[k];
  std::vector<std::string> orden;
  for (const auto& [nombre, valor] : b.etiquetas.front()) {
    orden.push_back(nombre);
    // One byte follows each label, so its value equals its index in the order of definition.
    EXPECT_EQ(valor, static_cast<int64_t>(orden.size() - 1)) << nombre;
  }
  EXPECT_EQ(orden, nombres);
}

// Fixups far apart (more than 16 bits of bytes or parts between them) keep
// their field ends and parts exactly.
TEST_P(Buffer, ParchesLejanos) {
  BufferCodigo b = nuevo();
  x64_rel32(b, de_hex("E9"), "fin");
  // These 70000 bytes are one part, while the loop below adds 70000 parts of one byte. Bytes and
  // part indices thus pass 65535 separately, and the second fixup comes out at byte 140010 and
  // part 70004.
  x64_emitir(b, std::string(70000, '\x90'));
  for (int i = 0; i < 70000; ++i) x64_emitir(b, de_hex("90"));
  x64_rel32(b, de_hex("E8"), "fin");
  x64_etiqueta(b, "fin");
  const std::vector<ParcheRel32> parches = parches_buffer(b);
  ASSERT_EQ(parches.size(), 2u);
  EXPECT_EQ(parches[0].fin_campo, 5);
  EXPECT_EQ(parches[0].indice_parte, 1u);
  EXPECT_EQ(parches[1].fin_campo, 5 + 70000 + 70000 + 5);
  EXPECT_EQ(parches[1].indice_parte, 2u + 1 + 70000 + 1);
  const std::string codigo = x64_ensamblar(b);
  EXPECT_EQ(hex(codigo.substr(0, 5)), "E9 " + hex(bytes_le32(140005)));
  EXPECT_EQ(hex(codigo.substr(codigo.size() - 5)), "E8 00 00 00 00");
}

// The code and the fixups read as the buffer's operations give them (every
// placeholder zero) through a const view, whenever they are read; reading
// them, or copying or moving the buffer halfway, changes nothing of the
// result.
TEST_P(Buffer, LeerCopiarOMoverEnMedioNoCambiaNada) {
  // The two halves leave references open across the cut: "fin" is used in the first and defined in
  // the second, and "medio" the other way round. A copy or move between them must carry over
  // labels and fixups alike.
  auto mitad = [](BufferCodigo& b) {
    x64_rel32(b, de_hex("E9"), "fin");
    x64_etiqueta(b, "medio");
    x64_rel32(b, de_hex("0F 84"), "medio");
  };
  auto resto = [](BufferCodigo& b) {
    x64_rel32(b, de_hex("E8"), "fin");
    x64_etiqueta(b, "fin");
    x64_rel32(b, de_hex("E9"), "medio");
  };
  BufferCodigo directa = nuevo();
  mitad(directa);
  BufferCodigo copia = directa;
  BufferCodigo origen = directa;
  BufferCodigo movida = std::move(origen);
  BufferCodigo asignada = nuevo();
  // This reference has no definition anywhere. If the assignment below kept any of the old fixups,
  // assembling asignada would stop with a missing label.
  x64_rel32(asignada, de_hex("E8"), "otra");
  asignada = directa;
  // The original is finished first while the other buffers are still half done. They must not
  // share its state, or their own second half would define "fin" twice.
  resto(directa);
  const std::string codigo = x64_ensamblar(directa);
  EXPECT_EQ(hex(codigo), "E9 0B 00 00 00 0F 84 FA FF FF FF E8 00 00 00 00 E9 F0 FF FF FF");

  BufferCodigo mirada = nuevo();
  const BufferCodigo& vista = mirada;
  mitad(mirada);
  EXPECT_EQ(hex(codigo_buffer(vista)), "E9 00 00 00 00 0F 84 00 00 00 00");
  resto(mirada);
  EXPECT_EQ(hex(codigo_buffer(vista)), "E9 00 00 00 00 0F 84 00 00 00 00 E8 00 00 00 00 E9 00 00 00 00");
  const std::vector<ParcheRel32> parches = parches_buffer(vista);
  ASSERT_EQ(parches.size(), 4u);
  EXPECT_EQ(parches[3].etiqueta, "medio");
  // The views taken halfway and at the end must not freeze or patch anything: assembly still gives
  // the same bytes as the buffer that was not read.
  EXPECT_EQ(x64_ensamblar(mirada), codigo);

  for (BufferCodigo* b : {&copia, &movida, &asignada}) {
    resto(*b);
    EXPECT_EQ(parches_buffer(*b).at(2).etiqueta, "fin");
    EXPECT_EQ(x64_ensamblar(*b), codigo);
  }
}

// Planted values beyond 32 bits on numbered labels are kept whole.
TEST_P(Buffer, ValoresGrandesEnEtiquetasNumeradas) {
  BufferCodigo b = nuevo();
  plantar_simbolo(b, "ip:3", int64_t{1} << 40);
  plantar_simbolo(b, "fn:2", INT32_MIN);
  x64_rel32(b, de_hex("E9"), "fn:2");
  EXPECT_EXIT(
      {
        x64_rel32(b, de_hex("E9"), "ip:3");
        x64_ensamblar(b);
      },
      testing::ExitedWithCode(1), fallo("rel32 fuera de rango"));
  // Raising fn:2 by 5 cancels the field end, so the displacement is exactly INT32_MIN. The jump to
  // ip:3 was added only in the child process, which is why a single jump is assembled here.
  plantar_simbolo(b, "fn:2", INT32_MIN + 5);
  EXPECT_EQ(hex(x64_ensamblar(b)), "E9 00 00 00 80");
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "ip:3").at("ip:3"), int64_t{1} << 40);
}

// Fields are filled from the value a label has at assembly, not from the one it had when it was
// referenced or first defined: 0x105 - 5 = 0x100.
TEST_P(Buffer, SimboloPlantadoSobreUnaEtiquetaYaReferida) {
  BufferCodigo b = nuevo();
  x64_rel32(b, de_hex("E9"), "x");
  x64_etiqueta(b, "x");
  plantar_simbolo(b, "x", 0x105);
  EXPECT_EQ(hex(x64_ensamblar(b)), "E9 00 01 00 00");
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "x").at("x"), 0x105);
}

TEST_P(Buffer, ParchesLeidosComoRegistros) {
  BufferCodigo b = nuevo();
  const char* nombres[] = {"fatal", "cmp:3:flags", "fatal", "fatal", "xg_gc", "cmp:3:flags", "fatal"};
  size_t partes_antes = 0;
  std::vector<size_t> indices;
  for (const char* n : nombres) {
    x64_emitir(b, de_hex("90"));
    partes_antes = b.partes.size();
    x64_rel32(b, de_hex("0F 84"), n);
    // The opcode takes the index partes_antes, so the placeholder is one further. Each round adds
    // three parts and 7 bytes, which puts the field ends at 7, 14, 21 and so on.
    indices.push_back(partes_antes + 1);
    // The label is defined only at its second use, the sixth round. One of its references is thus
    // read back with the definition still pending at the time it was made, and neither its text
    // nor its order may change.
    if (std::string_view(n) == "cmp:3:flags" && indices.size() > 2) x64_etiqueta(b, n);
  }
  ASSERT_EQ(b.parches.size(), 7u);
  const std::vector<ParcheRel32> parches = parches_buffer(b);
  ASSERT_EQ(parches.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(parches[i].etiqueta, nombres[i]) << i;
    EXPECT_EQ(parches[i].indice_parte, indices[i]) << i;
    EXPECT_EQ(parches[i].fin_campo, static_cast<int64_t>(7 * (i + 1))) << i;
  }
  // More references after the records were read.
  x64_rel32(b, de_hex("E8"), "fatal");
  EXPECT_EQ(b.parches.size(), 8u);
  EXPECT_EQ(parches_buffer(b).at(7).etiqueta, "fatal");
  // The seven rounds take 49 bytes; one opcode byte and the four-byte field bring the end to 54.
  EXPECT_EQ(parches_buffer(b).at(7).fin_campo, 54);
}

// The same operations on a buffer whose label maps were looked at before
// the first one (so that every operation works on the maps) and on a new
// one give the same code and the same maps, entry by entry.
TEST_P(Buffer, MismoResultadoConLasTablasVistasAntes) {
  auto programa = [](BufferCodigo& b, int vistas_en) {
    uint32_t s = 12345;
    // A fixed seed and unsigned arithmetic, which wraps, give the same sequence on each run.
    // Buffers can be compared only because they receive identical operations.
    auto azar = [&s](uint32_t n) {
      s = s * 1103515245u + 12345u;
      return (s >> 16) % n;
    };
    std::vector<std::string> definidas;
    for (int k = 0; k < 3000; ++k) {
      // Touching the maps at step k is the only difference between runs; with -1 the condition is
      // never met.
      if (k == vistas_en) (void)b.etiquetas.begin();
      x64_etiqueta(b, "ip:" + std::to_string(k));
      definidas.push_back("ip:" + std::to_string(k));
      x64_emitir(b, std::string(azar(12), '\x90'));
      switch (azar(6)) {
        case 0: x64_rel32(b, de_hex("0F 82"), "fatal"); break;
        case 1: {
          const std::string l = "cmp:" + std::to_string(k) + ":escalar";
          x64_rel32(b, de_hex("0F 85"), l);
          x64_emitir(b, de_hex("48 39 C1"));
          x64_etiqueta(b, l);
          break;
        }
        // The target may lie ahead and be undefined as yet. Numbers stay below 3000, so the loop
        // has defined it by its end.
        case 2: x64_rel32(b, de_hex("E9"), "ip:" + std::to_string(azar(3000))); break;
        case 3: x64_rel32(b, de_hex("E9"), definidas[azar(static_cast<uint32_t>(definidas.size()))]); break;
        case 4: x64_rel32(b, de_hex("48 8D 05"), x64_dato(b, "d" + std::to_string(azar(40)))); break;
        default: plantar_simbolo(b, "iat_" + std::to_string(azar(30)), 0x400000 + k); break;
      }
    }
    x64_etiqueta(b, "fatal");
    x64_emitir(b, de_hex("C3"));
    // Replaces whatever the loop planted and adds the names it happened not to reach, so the 30
    // symbols end with fixed values.
    for (int i = 0; i < 30; ++i) plantar_simbolo(b, "iat_" + std::to_string(i), 0x400100 + 8 * i);
  };
  // Copies the entries in iteration order, so the comparison covers their order as well as names
  // and values. It is used after assembly, when the data labels are in the maps too.
  auto tablas = [](BufferCodigo& b) {
    std::vector<std::vector<std::pair<std::string, int64_t>>> t;
    for (const MapaEtiquetas& m : b.etiquetas) t.emplace_back(m.begin(), m.end());
    return t;
  };
  BufferCodigo nueva = nuevo();
  programa(nueva, -1);
  const std::string codigo = x64_ensamblar(nueva);
  // 0 looks at the maps before the first operation, 1500 halfway, when numbered labels and open
  // fixups already exist.
  for (int vistas_en : {0, 1500}) {
    BufferCodigo vista = nuevo();
    programa(vista, vistas_en);
    EXPECT_EQ(x64_ensamblar(vista), codigo) << vistas_en;
    EXPECT_EQ(tablas(vista), tablas(nueva)) << vistas_en;
  }
  // A copy assembles alike.
  BufferCodigo original = nuevo();
  programa(original, -1);
  BufferCodigo copia = original;
  // The copy is assembled first, so the next line also shows that assembling it leaves the
  // original untouched.
  EXPECT_EQ(x64_ensamblar(copia), codigo);
  EXPECT_EQ(x64_ensamblar(original), codigo);
}

// The function behind the failures above, called directly: it writes the prefix, the message and a
// newline, then exits with code 1.
TEST(FallarBackend, Mensaje) {
  EXPECT_EXIT(fallar_backend("condicion invalida"), testing::ExitedWithCode(1), fallo("condicion invalida"));
}
