/*
 * Checks the outer limits of the system layer and of wsys_args: which arguments end the process
 * and which only give back an error code. The first tests run calls as death tests, where a forked
 * child makes the call and the parent looks at its exit status and its standard error. The limits
 * test then stands just inside the same bounds, so moving a bound either way breaks one side or
 * the other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "servicios/argumentos.h"
#include "servicios/sistema_linux.h"

using namespace servicios;

// Every call here breaks the contract of the layer and must end the process
// with status 1 and no output.
TEST(Contrato, LlamadasQueTerminanElProceso) {
  SistemaLinux so;
  const std::string larga(4096, 'a');
  const std::string con_nul("/tmp/a\0b", 8);
  const std::string no_utf8 = "/tmp/\xC3";
  // C0 AF is a two-byte spelling of "/", which UTF-8 forbids because the one-byte form exists.
  const std::string sobrelarga = "/tmp/\xC0\xAF";
  // ED A0 80 would decode to U+D800, a surrogate, which is not valid in UTF-8 either.
  const std::string sustituto = "/tmp/\xED\xA0\x80";
  const std::vector<std::string> args65(65, "a");
  const std::vector<std::string> largos = {std::string(4095, 'a'), std::string(4095, 'a')};
  std::vector<std::string> total_grande(17, std::string(4095, 'b'));  // 17 * 4096 > 68,608
  struct {
    const char* caso;
    std::function<void()> llamada;
  } casos[] = {
      {"ruta vacia", [&] { so.w13_fs_22(""); }},
      {"ruta de 4096 bytes", [&] { so.w13_fs_23(larga); }},
      {"ruta con un byte 0", [&] { so.w13_fs_24(con_nul); }},
      {"ruta cortada", [&] { so.w14b_estado(no_utf8); }},
      {"ruta sobrelarga", [&] { so.w14c_listar(sobrelarga); }},
      {"ruta con sustituto", [&] { so.w110n_permisos_ruta(sustituto, 0700); }},
      {"abrir modo 5", [&] { so.w15b_abrir("/tmp/x", 5); }},
      {"abrir modo -1", [&] { so.w15b_abrir("/tmp/x", -1); }},
      {"abrir ruta vacia", [&] { so.w15b_abrir("", 0); }},
      {"permisos 0x1000", [&] { so.w110n_permisos_ruta("/tmp/x", 0x1000); }},
      {"permisos -1", [&] { so.w110n_permisos_ruta("/tmp/x", -1); }},
      {"cerrar -1", [&] { so.w15b_cerrar(-1); }},
      {"cerrar 2^31", [&] { so.w15b_cerrar(2147483648); }},
      {"leer mas de 1 MiB", [&] { so.w15c_leer(0, 1048577); }},
      {"leer -1", [&] { so.w15c_leer(0, -1); }},
      {"sistema 5", [&] { so.w16d_sistema(5); }},
      {"sistema -1", [&] { so.w16d_sistema(-1); }},
      {"entorno vacio", [&] { so.w16b_entorno(""); }},
      {"entorno con =", [&] { so.w16b_entorno("A=B"); }},
      {"entorno con 0", [&] { so.w16b_entorno(std::string("A\0B", 3)); }},
      {"esperar 0", [&] { so.w17b_esperar17(0); }},
      {"esperar 2^32", [&] { so.w17b_esperar17(4294967296); }},
      {"iniciar programa vacio", [&] { so.w17b_iniciar17("", {}, {-1, -1, -1}); }},
      {"iniciar 65 argumentos", [&] { so.w17b_iniciar17("/bin/true", args65, {-1, -1, -1}); }},
      {"iniciar argumento de 4096", [&] { so.w17b_iniciar17("/bin/true", {larga}, {-1, -1, -1}); }},
      {"iniciar argumento con 0", [&] { so.w17b_iniciar17("/bin/true", {con_nul}, {-1, -1, -1}); }},
      {"iniciar argumento no utf8", [&] { so.w17b_iniciar17("/bin/true", {no_utf8}, {-1, -1, -1}); }},
      {"iniciar total grande", [&] { so.w17b_iniciar17("/bin/true", total_grande, {-1, -1, -1}); }},
      {"iniciar manejador -2", [&] { so.w17b_iniciar17("/bin/true", {}, {-2, -1, -1}); }},
      {"iniciar manejador 2^31", [&] { so.w17b_iniciar17("/bin/true", {}, {-1, 2147483648, -1}); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // The pattern is matched against standard error alone, so "^$" demands that nothing was
    // written there.
    EXPECT_EXIT(c.llamada(), testing::ExitedWithCode(1), "^$");
  }
}

TEST(Contrato, ValorDeEntornoQueNoEsUtf8) {
  SistemaLinux so;
  ::setenv("SERVICIOS_MAL", "\xFF", 1);
  // The child inherits the variable set above. The byte FF cannot occur in UTF-8, so the value
  // itself is refused although the name is fine.
  EXPECT_EXIT(so.w16b_entorno("SERVICIOS_MAL"), testing::ExitedWithCode(1), "^$");
  ::unsetenv("SERVICIOS_MAL");
}

TEST(Contrato, LimitesQueAunSeAceptan) {
  SistemaLinux so;
  // 4,095 bytes is a usable path: the answer is a code, not the end of the process.
  EXPECT_EQ(so.w14b_estado("/" + std::string(4094, 'a')).codigo, -ENAMETOOLONG);
  // (4095 + 1) * 16 + (9 + 1) * 1 + 12 = 65,558 is within 68,608.
  std::vector<std::string> args(16, std::string(4095, 'c'));
  EXPECT_EQ(so.w17b_iniciar17("/no/existe", args, {-1, -1, -1}), -206);
  // The size is exactly 1 MiB, one less than the refused 1048577, so the call gets as far as the
  // handle, and 1000 is not open.
  EXPECT_EQ(so.w15c_leer(1000, 1048576).codigo, -6);
  // 2^32 - 1 is the largest process number let through; no such child exists, hence a code.
  EXPECT_EQ(so.w17b_esperar17(4294967295), -6);
}

TEST(WsysArgs, ArgumentosSinElNombreDelPrograma) {
  const char* argv[] = {"programa", "uno", "", "\xC3\xB1"};
  // The empty argument must survive as an element of its own; only argv[0] is dropped.
  EXPECT_EQ(wsys_args(4, argv), (std::vector<std::string>{"uno", "", "\xC3\xB1"}));
  EXPECT_TRUE(wsys_args(1, argv).empty());
  const char* malo[] = {"programa", "\xC3"};
  EXPECT_EXIT(wsys_args(2, malo), testing::ExitedWithCode(1), "^$");
}
