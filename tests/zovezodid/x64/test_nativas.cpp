// Bytes of the native translators. Each row: the call, the code it appends
// ([x] a rel32 to x, {x} the label x defined there) and its length.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/zovezodid/x64/filas_codigo.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/x64/nativas.h"
#include "zovezodid/x64/valores.h"

using namespace zovezodid;
using prueba::comprobar;
using prueba::fallo_backend;
using prueba::Fila;

namespace {

// at_realbits is function 7; the linked instructions start at 100.
const EnlaceRealbits kEnlace{7, 100};

// Wraps a call to the whole chain for primitive a. The default ip of 5 is the 5 seen in the labels
// of the rows, as in long:5:fin.
std::function<void(BufferCodigo&)> cadena(int64_t a, int64_t ip = 5) {
  return [a, ip](BufferCodigo& b) { nativa_linea_ruta(b, a, ip, kEnlace); };
}

// Always 14 bytes: 5 for the call, 7 for add rsp with a four-byte immediate, 2 for the pushes. n16
// is the low byte of that immediate in hex, 16 for each argument dropped, so "20" drops two; with
// "00" the add is still there.
#define LLAMADA(r, n16) "E8 [" r "] 48 81 C4 " n16 " 00 00 00 52 50"
// Payload 0 and tag 0, then the two pushes: 10 + 5 + 2 = 17 bytes. With the two pops and the call
// before it, a print row comes to 24.
#define NULO "48 B8 00 00 00 00 00 00 00 00 BA 00 00 00 00 52 50"
// One block of the type name code, 7 + 5 + 2 + 5 = 19 bytes. k is both the tag in the label and
// the number of the literal, so the rows match only if the names are stored in tag order.
#define NOMBRE(etq, k, fin) "{" etq k "} 48 8D 05 [dato:" k "] BA 03 00 00 00 52 50 E9 [" etq fin "]"

}  // namespace

TEST(Nativas, CadenaCompleta) {
  // The lengths can be worked out by hand. Row 4 has 2 bytes of pops, seven tests of 9, a jump of
  // 5 and seven blocks of 19: 2 + 63 + 5 + 133 = 203. The two rows for 14 stand on either side of
  // the start of the linked code at 100: at 99 the failure routine is called, at 100 the code
  // jumps to fatal.
  const Fila filas[] = {
      {"0 print", cadena(0), "58 5A E8 [xh_print] " NULO, 24},
      {"1 length", cadena(1),
       "58 5A 83 FA 06 0F 85 [long:5:normal] 48 8B 00 48 D1 E8 E9 [long:5:fin] "
       "{long:5:normal} 83 FA 03 0F 84 [long:5] 83 FA 04 0F 85 [fatal] {long:5} 48 8B 00 "
       "{long:5:fin} BA 02 00 00 00 52 50",
       50},
      {"2", cadena(2), LLAMADA("xh_append", "20"), 14},
      {"3", cadena(3), LLAMADA("xh_pop", "10"), 14},
      {"4 type name", cadena(4),
       "58 5A 83 FA 00 0F 84 [tipo_heap:5:0] 83 FA 01 0F 84 [tipo_heap:5:1] 83 FA 02 0F 84 [tipo_heap:5:2] "
       "83 FA 03 0F 84 [tipo_heap:5:3] 83 FA 04 0F 84 [tipo_heap:5:4] 83 FA 05 0F 84 [tipo_heap:5:5] "
       "83 FA 06 0F 84 [tipo_heap:5:6] E9 [fatal] "
       NOMBRE("tipo_heap:5:", "0", "fin") " " NOMBRE("tipo_heap:5:", "1", "fin") " "
       NOMBRE("tipo_heap:5:", "2", "fin") " " NOMBRE("tipo_heap:5:", "3", "fin") " "
       NOMBRE("tipo_heap:5:", "4", "fin") " " NOMBRE("tipo_heap:5:", "5", "fin") " "
       NOMBRE("tipo_heap:5:", "6", "fin") " {tipo_heap:5:fin}",
       203},
      {"5", cadena(5), LLAMADA("xtext_text", "10"), 14},
      {"6", cadena(6), LLAMADA("xtext_int", "10"), 14},
      {"7", cadena(7), LLAMADA("xh_byte", "10"), 14},
      {"8", cadena(8), LLAMADA("xh_code", "10"), 14},
      {"9", cadena(9), LLAMADA("xh_slice", "30"), 14},
      {"10", cadena(10), LLAMADA("xio_read", "10"), 14},
      {"11", cadena(11), LLAMADA("xio_write", "20"), 14},
      {"12", cadena(12), LLAMADA("wsys_args", "00"), 14},
      {"13", cadena(13), LLAMADA("wsys_line", "00"), 14},
      {"14 in the module's code", cadena(14, 99), "E8 [wsys_fail]", 5},
      {"14 in linked code", cadena(14, 100), "E9 [fatal]", 5},
      {"15", cadena(15), LLAMADA("xtext_join", "20"), 14},
      {"16", cadena(16), LLAMADA("xm_new", "00"), 14},
      {"17", cadena(17), LLAMADA("xm_contains", "20"), 14},
      {"18", cadena(18), LLAMADA("xm_keys", "10"), 14},
      {"19", cadena(19), LLAMADA("xm_remove", "20"), 14},
      {"20", cadena(20),
       "48 83 7C 24 08 03 0F 85 [text:nat:5:otro] E8 [fn:7] 48 83 C4 10 BA 05 00 00 00 52 50 E9 [text:nat:5:fin] "
       "{text:nat:5:otro} " LLAMADA("xreal_from_int", "10") " {text:nat:5:fin}",
       47},
      {"21", cadena(21), LLAMADA("wsys_path", "10"), 14},
  };
  for (const Fila& f : filas) comprobar(f);
}

TEST(Nativas, EslabonesIntermediosYEtapas) {
  // Calls the links directly instead of through the chain. The stages know different sets of tags:
  // for the type name, stage 2 tests five, giving 2 + 45 + 5 + 95 = 147 bytes, and stage 1 four,
  // giving 119. Stage 1 also uses its own names, tipo and print, where the later ones have
  // tipo_heap and xh_print.
  const Fila filas[] = {
      {"x64_nativa_etapa4 6", [](BufferCodigo& b) { x64_nativa_etapa4(b, 6, 1); }, LLAMADA("xreal_to_int", "10"), 14},
      {"x64_nativa_etapa4 20", [](BufferCodigo& b) { x64_nativa_etapa4(b, 20, 1); },
       LLAMADA("xreal_from_int", "10"), 14},
      {"x64_nativa_etapa4 16", [](BufferCodigo& b) { x64_nativa_etapa4(b, 16, 1); }, LLAMADA("xm_new", "00"), 14},
      {"x64_nativa_etapa5 6", [](BufferCodigo& b) { x64_nativa_etapa5(b, 6, 1, kEnlace); },
       LLAMADA("xtext_int", "10"), 14},
      {"nativa_xio 5", [](BufferCodigo& b) { nativa_xio(b, 5, 1, kEnlace); }, LLAMADA("xtext_text", "10"), 14},
      {"nativa_args_fallo 11", [](BufferCodigo& b) { nativa_args_fallo(b, 11, 1, kEnlace); },
       LLAMADA("xio_write", "20"), 14},
      {"x64_nativa_etapa2 0", [](BufferCodigo& b) { x64_nativa_etapa2(b, 0, 3); }, "58 5A E8 [xh_print] " NULO, 24},
      {"x64_nativa_etapa2 1", [](BufferCodigo& b) { x64_nativa_etapa2(b, 1, 3); },
       "58 5A 83 FA 03 0F 84 [long:3] 83 FA 04 0F 85 [fatal] {long:3} 48 8B 00 BA 02 00 00 00 52 50", 30},
      {"x64_nativa_etapa2 9", [](BufferCodigo& b) { x64_nativa_etapa2(b, 9, 3); }, LLAMADA("xh_slice", "30"), 14},
      {"x64_nativa_etapa2 4", [](BufferCodigo& b) { x64_nativa_etapa2(b, 4, 3); },
       "58 5A 83 FA 00 0F 84 [tipo_heap:3:0] 83 FA 01 0F 84 [tipo_heap:3:1] 83 FA 02 0F 84 [tipo_heap:3:2] "
       "83 FA 03 0F 84 [tipo_heap:3:3] 83 FA 04 0F 84 [tipo_heap:3:4] E9 [fatal] "
       NOMBRE("tipo_heap:3:", "0", "fin") " " NOMBRE("tipo_heap:3:", "1", "fin") " "
       NOMBRE("tipo_heap:3:", "2", "fin") " " NOMBRE("tipo_heap:3:", "3", "fin") " "
       NOMBRE("tipo_heap:3:", "4", "fin") " {tipo_heap:3:fin}",
       147},
      {"x64_nativa_etapa1 0", [](BufferCodigo& b) { x64_nativa_etapa1(b, 0, 2); }, "58 5A E8 [print] " NULO, 24},
      {"x64_nativa_etapa1 1", [](BufferCodigo& b) { x64_nativa_etapa1(b, 1, 2); },
       "58 5A 83 FA 03 0F 85 [fatal] 48 8B 00 BA 02 00 00 00 52 50", 21},
      {"x64_nativa_etapa1 4", [](BufferCodigo& b) { x64_nativa_etapa1(b, 4, 2); },
       "58 5A 83 FA 00 0F 84 [tipo:2:0] 83 FA 01 0F 84 [tipo:2:1] 83 FA 02 0F 84 [tipo:2:2] "
       "83 FA 03 0F 84 [tipo:2:3] E9 [fatal] "
       NOMBRE("tipo:2:", "0", "fin") " " NOMBRE("tipo:2:", "1", "fin") " "
       NOMBRE("tipo:2:", "2", "fin") " " NOMBRE("tipo:2:", "3", "fin") " {tipo:2:fin}",
       119},
  };
  for (const Fila& f : filas) comprobar(f);
}

TEST(Nativas, NombresDeTipoCompartenLosLiterales) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // Put in first so that one of the type names is already stored, at number 0, before the
  // translator asks for it.
  x64_push_cadena(b, "entero");
  nativa_linea_ruta(b, 4, 1, kEnlace);
  nativa_linea_ruta(b, 4, 2, kEnlace);
  // Seven names in all: "entero" from above and the six others added by the first translation. The
  // second translation adds none, and reusing "entero" moves "nulo" to number 1 while "mapa" stays
  // last, at 6.
  ASSERT_EQ(b.lista_datos.size(), 7u);
  EXPECT_EQ(b.lista_datos[0].bytes, registro_literal("entero"));
  EXPECT_EQ(b.lista_datos[1].bytes, registro_literal("nulo"));
  EXPECT_EQ(b.lista_datos[6].bytes, registro_literal("mapa"));
  // Distinct instructions, distinct labels.
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "tipo_heap:1:fin").count("tipo_heap:1:fin"), 1u);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "tipo_heap:2:fin").count("tipo_heap:2:fin"), 1u);
}

TEST(Nativas, SaltoFinalDelNombreDeTipoCae) {
  // The last name's jump targets the very next byte.
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  nativa_linea_ruta(b, 4, 5, kEnlace);
  // The code jumps to fatal without defining it, so the label is given a position before the rel32
  // fields are resolved.
  plantar_simbolo(b, "fatal", 0);
  const std::string c = x64_ensamblar(b);
  // The code is 203 bytes long and its last jump takes 5, so it starts at 198. Its target is
  // offset 203, the end of the jump itself, which makes the displacement zero.
  EXPECT_EQ(prueba::hex(c.substr(198, 5)), "E9 00 00 00 00");
}

TEST(Nativas, PrimitivaNoSoportada) {
  // The first three rows go to the whole chain with numbers outside 0 to 21. The others name
  // primitives that the whole chain does translate, but which the link called directly does not,
  // at least at the ip given.
  struct Caso {
    const char* llamada;
    std::function<void(BufferCodigo&)> emitir;
    // The number expected in the message, which must be the one passed in, whichever link gives up
    // on it.
    const char* numero;
  } casos[] = {
      {"chain 22", cadena(22), "22"},
      {"chain 70", cadena(70), "70"},
      {"chain -1", cadena(-1), "-1"},
      {"x64_nativa_etapa5 14 before the linked code", [](BufferCodigo& b) { x64_nativa_etapa5(b, 14, 99, kEnlace); },
       "14"},
      {"nativa_xio 12", [](BufferCodigo& b) { nativa_xio(b, 12, 1, kEnlace); }, "12"},
      {"nativa_args_fallo 13", [](BufferCodigo& b) { nativa_args_fallo(b, 13, 1, kEnlace); }, "13"},
      {"x64_nativa_etapa5 10", [](BufferCodigo& b) { x64_nativa_etapa5(b, 10, 1, kEnlace); }, "10"},
      {"x64_nativa_etapa4 5", [](BufferCodigo& b) { x64_nativa_etapa4(b, 5, 1); }, "5"},
      {"x64_nativa_etapa3 20", [](BufferCodigo& b) { x64_nativa_etapa3(b, 20, 1); }, "20"},
      {"x64_nativa_etapa2 16", [](BufferCodigo& b) { x64_nativa_etapa2(b, 16, 1); }, "16"},
      {"x64_nativa_etapa1 2", [](BufferCodigo& b) { x64_nativa_etapa1(b, 2, 1); }, "2"},
  };
  for (const auto& c : casos) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    // The emitter ends the process with code 1, so it runs in a child process and the loop can go
    // on to the next case.
    EXPECT_EXIT(c.emitir(b), testing::ExitedWithCode(1), fallo_backend(std::string("primitiva no soportada: ") + c.numero))
        << c.llamada;
  }
}
