/*
 * Checks how a module file is split into its header, constants, globals, functions and instruction
 * records, and which fault is reported when it is malformed. Most cases start from the smallest
 * valid file, change one thing and hand the bytes to leer_modulo_v110, which either returns or
 * ends the process with a message. The faults are staged: total size, magic and level, counts, a
 * size estimate from the counts, the entries themselves and at last leftover bytes. The
 * Adaptadores tests repeat part of this through the entry points of each level.
 */
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/pcode/esperar.h"
#include "zovezodid/pcode/leer_modulo.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

// One function with a one-byte name and one instruction: the smallest file.
ArchivoPcode minimo(uint8_t version = 10) {
  // The file takes 58 bytes: 24 of header (7 of magic, 1 of level, four counts of 4), 21 for the
  // function (a 4-byte length, 1 of name, four fields of 4) and 13 for the instruction. The cases
  // that cut or pad the file rely on these sizes.
  ArchivoPcode a;
  a.version_menor = version;
  a.funciones.push_back(FuncionPcode{"m", 0, 0, 0, 1});
  a.instrucciones.push_back(InstruccionPcode{0, 0, 0, 0});
  return a;
}

template <typename F>
std::function<std::string()> con(F cambio, uint8_t version = 10) {
  // Captures by copy, since the edit and the level must outlive this call; each run edits a new
  // minimal file.
  return [=] {
    ArchivoPcode a = minimo(version);
    cambio(a);
    return a.bytes();
  };
}

// Takes the bit pattern instead of a double, so that infinities, NaNs and the sign of zero reach
// the file unaltered. A real is refused when its eleven exponent bits are all ones:
// 0x7FEFFFFFFFFFFFFF is the largest finite value and passes, while the next pattern,
// 0x7FF0000000000000, is infinity and fails.
std::string con_real(uint64_t bits, uint8_t version = 10) {
  ArchivoPcode a = minimo(version);
  a.constantes.push_back(constante_real_bits(bits));
  return a.bytes();
}

struct Caso {
  const char* nombre;
  std::function<std::string()> bytes;
  std::string mensaje;  // empty: accepted
};

std::ostream& operator<<(std::ostream& o, const Caso& c) { return o << c.nombre; }

// Six letters and the major version 1. The level would be byte 7, so this string alone ends just
// before it.
const std::string kFirma("QUIRPC\x01", 7);

// The counts follow the vectors unless a conteo_ field is set, which writes a count that the file
// does not honour. GlobalVacia and FuncionSinNombre add a leftover byte because an empty name is
// one byte shorter than the smallest entry; without it the size estimate would fail before the
// name is read. Exactamente16MiB passes the size limit and fails on its padding, while one byte
// more is refused before anything else, even without a magic.
std::vector<Caso> casos() {
  return {
      {"Vacio", [] { return std::string(); }, "archivo truncado"},
      {"SeisBytes", [] { return std::string("QUIRPC"); }, "archivo truncado"},
      {"SoloFirma", [] { return kFirma; }, "archivo truncado"},
      {"FirmaMalaCorta", [] { return std::string("QUIRPX\x01", 7); }, "firma o version incompatible"},
      {"FirmaMala", con([](ArchivoPcode& a) { a.firma = "quirpc\x01"; }), "firma o version incompatible"},
      {"VersionMayorDos", con([](ArchivoPcode& a) { a.firma = std::string("QUIRPC\x02", 7); }),
       "firma o version incompatible"},
      {"VersionMayorCero", con([](ArchivoPcode& a) { a.firma = std::string("QUIRPC\x00", 7); }),
       "firma o version incompatible"},
      {"Menor11", con([](ArchivoPcode&) {}, 11), "firma o version incompatible"},
      {"Menor255", con([](ArchivoPcode&) {}, 255), "firma o version incompatible"},
      {"FirmaAntesQueConteos",
       con([](ArchivoPcode& a) { a.firma = "QUIRPX\x01"; a.conteo_funciones = 0; }),
       "firma o version incompatible"},
      {"CabeceraCorta", [] { return minimo().bytes().substr(0, 23); }, "archivo truncado"},
      {"Minimo58Bytes", [] { return minimo().bytes(); }, ""},
      {"Minimo57Bytes", [] { return minimo().bytes().substr(0, 57); }, "conteos exceden archivo"},
      {"CeroFunciones", con([](ArchivoPcode& a) { a.conteo_funciones = 0; }), "conteos invalidos"},
      {"CeroInstrucciones", con([](ArchivoPcode& a) { a.conteo_instrucciones = 0; }),
       "conteos invalidos"},
      {"ConstantesMillonYUno", con([](ArchivoPcode& a) { a.conteo_constantes = 1000001; }),
       "conteos invalidos"},
      {"GlobalesMillonYUno", con([](ArchivoPcode& a) { a.conteo_globales = 1000001; }),
       "conteos invalidos"},
      {"FuncionesMillonYUno", con([](ArchivoPcode& a) { a.conteo_funciones = 1000001; }),
       "conteos invalidos"},
      {"InstruccionesMillonYUno", con([](ArchivoPcode& a) { a.conteo_instrucciones = 1000001; }),
       "conteos invalidos"},
      {"ConteoMaximo32Bits", con([](ArchivoPcode& a) { a.conteo_constantes = 0xFFFFFFFF; }),
       "conteos invalidos"},
      // A million of each passes the count test and meets the size test.
      {"ConstantesMillon", con([](ArchivoPcode& a) { a.conteo_constantes = 1000000; }),
       "conteos exceden archivo"},
      {"GlobalesMillon", con([](ArchivoPcode& a) { a.conteo_globales = 1000000; }),
       "conteos exceden archivo"},
      {"FuncionesMillon", con([](ArchivoPcode& a) { a.conteo_funciones = 1000000; }),
       "conteos exceden archivo"},
      {"InstruccionesMillon", con([](ArchivoPcode& a) { a.conteo_instrucciones = 1000000; }),
       "conteos exceden archivo"},
      {"UnMillonDeGlobales",
       con([](ArchivoPcode& a) { a.globales.assign(1000000, "g"); }), ""},
      {"UnMillonDeInstrucciones",
       con([](ArchivoPcode& a) { a.instrucciones.resize(1000000); }), ""},
      // The size test uses the smallest entries, so this file passes it and
      // ends inside the instruction records.
      {"TamanoJustoPeroCorto",
       [] {
         // The longer name makes the file 60 bytes. Cut to 58 it equals the estimate, but the
         // function now ends at byte 47 and leaves 11 bytes for a 13-byte record.
         ArchivoPcode a = minimo();
         a.funciones[0].nombre = "mmm";
         const std::string b = a.bytes();
         return b.substr(0, 58);
       },
       "archivo truncado"},
      {"CadenaPasaElFin",
       con([](ArchivoPcode& a) {
         // A cadena that announces 255 bytes when just 34 follow, those of the function and the
         // instruction.
         a.constantes.push_back(std::string("\x03\xFF\x00\x00\x00", 5));
       }),
       "archivo truncado"},
      {"CadenaVaciaYConCeros",
       con([](ArchivoPcode& a) {
         // Unlike names, a cadena constant may be empty and may contain zero bytes.
         a.constantes.push_back(constante_cadena(""));
         a.constantes.push_back(constante_cadena(std::string("\0a\0", 3)));
       }),
       ""},
      // The cadena takes up what the size test counted for the entero.
      {"EnteroCorto",
       [] {
         // The estimate is 24 + 2 * 5 + 21 + 13 = 68 bytes, counting 5 for each constant. The
         // cadena takes 40 and the entero is cut to its tag and 3 bytes, so the file has exactly
         // 24 + 40 + 4 = 68 and passes; the fault then appears while the entero is read.
         ArchivoPcode a;
         a.constantes = {constante_cadena(std::string(35, 'a')), std::string("\x02\0\0\0", 4)};
         a.conteo_funciones = 1;
         a.conteo_instrucciones = 1;
         return a.bytes();
       },
       "archivo truncado"},
      {"TipoDesconocido", con([](ArchivoPcode& a) { a.constantes.push_back(std::string(9, '\x04')); }),
       "tipo de constante desconocido"},
      {"TipoCero", con([](ArchivoPcode& a) { a.constantes.push_back(std::string(9, '\0')); }),
       "tipo de constante desconocido"},
      {"RealEnNivel10", [] { return con_real(std::bit_cast<uint64_t>(1.5), 0); },
       "tipo de constante desconocido"},
      {"RealEnNivel11", [] { return con_real(std::bit_cast<uint64_t>(1.5), 1); }, ""},
      {"RealEnNivel12", [] { return con_real(std::bit_cast<uint64_t>(1.5), 2); }, ""},
      {"RealEnNivel15", [] { return con_real(std::bit_cast<uint64_t>(1.5), 5); }, ""},
      {"InfinitoPositivo", [] { return con_real(0x7FF0000000000000); }, "real no finito"},
      {"InfinitoNegativo", [] { return con_real(0xFFF0000000000000); }, "real no finito"},
      {"NaNSilencioso", [] { return con_real(0x7FF8000000000000); }, "real no finito"},
      {"NaNSenalizador", [] { return con_real(0x7FF0000000000001); }, "real no finito"},
      {"NaNNegativo", [] { return con_real(0xFFFFFFFFFFFFFFFF); }, "real no finito"},
      {"InfinitoEnNivel11", [] { return con_real(0x7FF0000000000000, 1); }, "real no finito"},
      {"CeroNegativo", [] { return con_real(0x8000000000000000); }, ""},
      {"Subnormal", [] { return con_real(0x0000000000000001); }, ""},
      {"MayorFinito", [] { return con_real(0x7FEFFFFFFFFFFFFF); }, ""},
      {"MayorFinitoNegativo", [] { return con_real(0xFFEFFFFFFFFFFFFF); }, ""},
      {"GlobalVacia", con([](ArchivoPcode& a) { a.globales.push_back(""); a.sobrantes = "x"; }),
       "nombre invalido"},
      {"GlobalConCero", con([](ArchivoPcode& a) { a.globales.push_back(std::string("a\0", 2)); }),
       "nombre invalido"},
      {"GlobalesRepetidas", con([](ArchivoPcode& a) { a.globales = {"x", "x"}; }), ""},
      {"FuncionSinNombre", con([](ArchivoPcode& a) { a.funciones[0].nombre = ""; a.sobrantes = "x"; }),
       "nombre invalido"},
      {"CamposDeFuncionCortos",
       [] {
         // The cut keeps the header (24), the name with its length (34) and 2 bytes of the first
         // numeric field. Those 60 bytes pass the 58-byte estimate thanks to the long name, so the
         // fault is found inside the function entry.
         ArchivoPcode a = minimo();
         a.funciones[0].nombre = std::string(30, 'f');
         a.instrucciones.clear();
         a.conteo_instrucciones = 1;
         return a.bytes().substr(0, 24 + 34 + 2);
       },
       "archivo truncado"},
      {"UnByteSobrante", con([](ArchivoPcode& a) { a.sobrantes = "x"; }), "datos sobrantes"},
      {"ConteoDeInstruccionesCorto",
       con([](ArchivoPcode& a) { a.instrucciones.resize(2); a.conteo_instrucciones = 1; }),
       "datos sobrantes"},
      {"Exactamente16MiB",
       con([](ArchivoPcode& a) { a.sobrantes = std::string(16777216 - 58, '\0'); }),
       "datos sobrantes"},
      {"Excesivo",
       con([](ArchivoPcode& a) { a.sobrantes = std::string(16777217 - 58, '\0'); }),
       "archivo excesivo"},
      {"ExcesivoAunqueSinFirma", [] { return std::string(16777217, 'x'); }, "archivo excesivo"},
  };
}

class LeerModulo : public testing::TestWithParam<Caso> {};

TEST_P(LeerModulo, MensajeOAceptacion) {
  const std::string bytes = GetParam().bytes();
  // The entry of the highest level is used, so levels 0 to 10 get past the version test and the
  // other rules can be seen at each of them.
  EXPECT_RESULTADO(leer_modulo_v110(bytes), GetParam().mensaje);
}

INSTANTIATE_TEST_SUITE_P(Archivos, LeerModulo, testing::ValuesIn(casos()),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(LeerModulo, Campos) {
  ArchivoPcode a;
  a.version_menor = 2;
  a.constantes = {constante_entero(-2), constante_cadena("hola"), constante_real(0.5)};
  a.globales = {"uno", "dos"};
  // The values differ from field to field, so that two fields read in the wrong order would show.
  a.funciones = {FuncionPcode{"main", 0, 3, 1, 2}, FuncionPcode{"f", 4, 5, 0, 1}};
  a.instrucciones = {InstruccionPcode{5, 6, 7, 8}, InstruccionPcode{200, 0xFFFFFFFF, 1, 2}};
  const ModuloPcode m = leer_modulo(a.bytes());
  EXPECT_EQ(m.version_menor, 2);
  ASSERT_EQ(m.constantes.size(), 3u);
  EXPECT_EQ(m.constantes[0].tipo, 2);
  // The content is the raw eight bytes without the tag: -2 in two's complement, lowest byte first.
  EXPECT_EQ(m.constantes[0].contenido, std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(m.constantes[1].tipo, 3);
  // The length prefix is dropped as well; the content is just the text.
  EXPECT_EQ(m.constantes[1].contenido, "hola");
  EXPECT_EQ(m.constantes[2].tipo, 5);
  // 0.5 is 0x3FE0000000000000, so its two nonzero bytes come last.
  EXPECT_EQ(m.constantes[2].contenido, std::string("\0\0\0\0\0\0\xE0\x3F", 8));
  EXPECT_EQ(m.globales, (std::vector<std::string>{"uno", "dos"}));
  ASSERT_EQ(m.funciones.size(), 2u);
  EXPECT_EQ(m.funciones[0].nombre, "main");
  EXPECT_EQ(m.funciones[0].locales, 3u);
  EXPECT_EQ(m.funciones[0].inicio, 1u);
  EXPECT_EQ(m.funciones[0].fin, 2u);
  EXPECT_EQ(m.funciones[1].nombre, "f");
  EXPECT_EQ(m.funciones[1].parametros, 4u);
  EXPECT_EQ(m.num_instrucciones, 2u);
  // The instructions stay undecoded: two records of 13 bytes, the last 26 of the file.
  EXPECT_EQ(m.instrucciones, a.bytes().substr(a.bytes().size() - 26));
}

// Each reader entry admits the levels up to its own; byte 7 is the level.
using Lector = ModuloPcode (*)(std::string_view);
struct Entrada {
  const char* nombre;
  Lector leer;
  // Highest level that leer accepts.
  int nivel;
};

const Entrada kEntradas[] = {
    {"leer_modulo", leer_modulo, 2},         {"leer_modulo_v13", leer_modulo_v13, 3},
    {"leer_modulo_v14", leer_modulo_v14, 4}, {"leer_modulo_v15", leer_modulo_v15, 5},
    {"leer_modulo_v16", leer_modulo_v16, 6}, {"leer_modulo_v17", leer_modulo_v17, 7},
    {"leer_modulo_v18", leer_modulo_v18, 8}, {"leer_modulo_v19", leer_modulo_v19, 9},
    {"leer_modulo_v110", leer_modulo_v110, 10},
};

TEST(Adaptadores, CadaEntradaAdmiteHastaSuNivel) {
  for (const Entrada& e : kEntradas) {
    // Runs to 11, one above the highest known level, so that even leer_modulo_v110 has a level to
    // refuse.
    for (int byte7 = 0; byte7 <= 11; ++byte7) {
      SCOPED_TRACE(std::string(e.nombre) + " byte 7 = " + std::to_string(byte7));
      ArchivoPcode a = minimo(static_cast<uint8_t>(byte7));
      // A global and a constant are added so that a level's entry is seen to return these sections
      // too, not just the version.
      a.globales = {"g"};
      a.constantes = {constante_cadena("c")};
      const std::string bytes = a.bytes();
      if (byte7 <= e.nivel) {
        // Called directly because the module is needed afterwards; a wrong rejection would end the
        // test program here.
        const ModuloPcode m = e.leer(bytes);
        EXPECT_EQ(m.version_menor, byte7);
        EXPECT_EQ(m.globales, std::vector<std::string>{"g"});
        EXPECT_EQ(m.constantes.at(0).contenido, "c");
        EXPECT_EQ(m.num_instrucciones, 1u);
      } else {
        EXPECT_RECHAZO(e.leer(bytes), "firma o version incompatible");
      }
    }
  }
}

TEST(Adaptadores, RealesDesdeNivel11EnTodosLosNiveles) {
  const std::string nivel5 = con_real(std::bit_cast<uint64_t>(-3.25), 5);
  const ModuloPcode m = leer_modulo_v110(nivel5);
  EXPECT_EQ(m.version_menor, 5);
  ASSERT_EQ(m.constantes.size(), 1u);
  EXPECT_EQ(m.constantes[0].tipo, 5);
  EXPECT_RECHAZO(leer_modulo_v14(nivel5), "firma o version incompatible");
  // Levels 0, 1 and 2 have their own cases in the table; this covers the rest up to 10.
  for (uint8_t v = 3; v <= 10; ++v) {
    const std::string b = con_real(std::bit_cast<uint64_t>(1.0), v);
    EXPECT_EQ(leer_modulo_v110(b).version_menor, v);
  }
}

TEST(Adaptadores, ElArchivoQueTomanPasaTodasLasPruebas) {
  // A level-7 file is still checked for size, magic, counts and the rest.
  ArchivoPcode a = minimo(7);
  a.firma = "QUIRPX\x01";
  EXPECT_RECHAZO(leer_modulo_v110(a.bytes()), "firma o version incompatible");
  a = minimo(7);
  a.sobrantes = "z";
  EXPECT_RECHAZO(leer_modulo_v17(a.bytes()), "datos sobrantes");
  // One byte over 16 MiB, filled with 7 so that byte 7 names a level the entry accepts. The size
  // must still be refused, and before the magic, which is wrong here too.
  EXPECT_RECHAZO(leer_modulo_v110(std::string(16777217, '\x07')), "archivo excesivo");
  // Shorter than 8 bytes: every adapter passes it down.
  EXPECT_RECHAZO(leer_modulo_v110(kFirma), "archivo truncado");
}

}  // namespace
