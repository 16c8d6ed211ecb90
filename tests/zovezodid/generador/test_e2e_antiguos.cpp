// Programs of p-code levels 1.0 to 1.6 translated by the built zovezodid and
// run under wine64: each level's driver and image builder make a program
// that runs, prints and exits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/wine/directorio_temporal.h"
#include "tests/zovezodid/generador/programa_e2e.h"

using namespace zovezodid::prueba;

namespace {

// The fixture holds no state: each test builds its own module text and, where files matter, its
// own temporary directory, so the order of the tests does not matter.
class E2EAntiguos : public ::testing::Test {};

// Prints the result of each call, in order; `version` is the module's level.
std::string programa(int version, const std::string& constantes, const std::string& codigo, int locales = 0) {
  // Constants are numbered from 0 in the order of their lines, and PUSH_CONST uses that number.
  // The closing PUSH_NULO and RET are added here, so `codigo` must leave the stack as it found it.
  return "version " + std::to_string(version) + "\n" + constantes + "principal " + std::to_string(locales) +
         "\n" + codigo + " PUSH_NULO\n RET\n";
}

// Takes the value on top of the stack as the one argument of native 0; the POP then drops that
// call's own result, which keeps the stack balanced between pieces.
const char* const kImprimir = " CALL_NATIVE 0 1\n POP\n";

}  // namespace

TEST_F(E2EAntiguos, Nivel10Saludo) {
  // Constants 1 and 2 hold 2 and 3, so ADD leaves the 5 of the second line. The first piece is
  // wrapped in std::string because two plain literals cannot be joined with +.
  const std::string t = programa(0, "cadena \"hola\"\nentero 2\nentero 3\n",
                                 std::string(" PUSH_CONST 0\n") + kImprimir +
                                     " PUSH_CONST 1\n PUSH_CONST 2\n ADD\n" + kImprimir);
  esperar_programa(ejecutar_texto(t), "hola\n5\n");
}

TEST_F(E2EAntiguos, Nivel11TextoAReal) {
  // What gets printed is the result of native 4, not the number: "real" shows that native 20
  // turned the text "2.5" into a real.
  const std::string t = programa(1, "cadena \"2.5\"\n",
                                 std::string(" PUSH_CONST 0\n CALL_NATIVE 20 1\n CALL_NATIVE 4 1\n") + kImprimir);
  esperar_programa(ejecutar_texto(t), "real\n");
}

TEST_F(E2EAntiguos, Nivel12FalloConMensaje) {
  // Native 14 ends the program with status 1, so the code after it is not reached, while the line
  // printed earlier stays on standard output.
  const std::string t = programa(2, "cadena \"antes\"\ncadena \"fallo x\"\n",
                                 std::string(" PUSH_CONST 0\n") + kImprimir + " PUSH_CONST 1\n CALL_NATIVE 14 1\n POP\n");
  esperar_programa(ejecutar_texto(t), "antes\n", 1, "Quivrena: error de ejecucion: fallo x\n");
}

TEST_F(E2EAntiguos, Nivel13Directorios) {
  wine::DirectorioTemporal dir;
  // All three calls name the same path. Native 22 makes it, the first native 24 removes it, and
  // the second finds nothing left to remove, hence 0, 0 and -2.
  const std::string t = programa(3, "cadena \"d\"\n",
                                 std::string(" PUSH_CONST 0\n CALL_NATIVE 22 1\n") + kImprimir +
                                     " PUSH_CONST 0\n CALL_NATIVE 24 1\n" + kImprimir +
                                     " PUSH_CONST 0\n CALL_NATIVE 24 1\n" + kImprimir);
  esperar_programa(ejecutar_texto(t, en_directorio(dir)), "0\n0\n-2\n");
}

TEST_F(E2EAntiguos, Nivel14RenombrarYListar) {
  wine::DirectorioTemporal dir;
  // Native 11 writes the three characters of "AAA" to "a" and gives 3; native 25 then moves "a" to
  // "b" and gives 0.
  const std::string renombrar =
      programa(4, "cadena \"a\"\ncadena \"b\"\ncadena \"AAA\"\n",
               std::string(" PUSH_CONST 0\n PUSH_CONST 2\n CALL_NATIVE 11 2\n") + kImprimir +
                   " PUSH_CONST 0\n PUSH_CONST 1\n CALL_NATIVE 25 2\n" + kImprimir);
  esperar_programa(ejecutar_texto(renombrar, en_directorio(dir)), "3\n0\n");
  EXPECT_EQ(leer_archivo(dir.en("b")), "AAA");

  // A second program in the same directory sees what the first one left. Native 1 counts the
  // entries listed by native 27: just "b", so a surviving "a", or "." and "..", would raise the 1.
  const std::string listar =
      programa(4, "cadena \".\"\n", std::string(" PUSH_CONST 0\n CALL_NATIVE 27 1\n CALL_NATIVE 1 1\n") + kImprimir);
  esperar_programa(ejecutar_texto(listar, en_directorio(dir)), "1\n");
}

TEST_F(E2EAntiguos, Nivel15Permisos) {
  wine::DirectorioTemporal dir;
  // The file has to exist before the program starts, since the module only changes its
  // permissions.
  dir.escribir("f", "x");
  // 0o444, 0o644 (refused by this level's routine), 0o666.
  const std::string t = programa(5, "cadena \"f\"\nentero 292\nentero 420\nentero 438\n",
                                 std::string(" PUSH_CONST 0\n PUSH_CONST 1\n CALL_NATIVE 28 2\n") + kImprimir +
                                     " PUSH_CONST 0\n PUSH_CONST 2\n CALL_NATIVE 28 2\n" + kImprimir);
  esperar_programa(ejecutar_texto(t, en_directorio(dir)), "0\n-50\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.en("f").c_str(), &st), 0);
  // Only the write bits are compared. They are clear because the first call took effect and the
  // refused second one, which gave -50, did not bring them back.
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST_F(E2EAntiguos, Nivel16ARelojYDormir) {
  // A clock reading cannot be known in advance, so the program prints whether it is greater than 0
  // instead of the value itself.
  const std::string t = programa(6, "entero 0\nentero 1\n",
                                 std::string(" CALL_NATIVE 35 0\n PUSH_CONST 0\n GT\n") + kImprimir +
                                     " PUSH_CONST 1\n CALL_NATIVE 37 1\n" + kImprimir);
  esperar_programa(ejecutar_texto(t), "verdadero\n0\n");
}

TEST_F(E2EAntiguos, Nivel16BEntorno) {
  OpcionesPrograma o;
  o.wine.entorno = {{"QV_PRUEBA", "valor"}};
  const std::string t = programa(6, "cadena \"QV_PRUEBA\"\n",
                                 std::string(" PUSH_CONST 0\n CALL_NATIVE 38 1\n") + kImprimir);
  esperar_programa(ejecutar_texto(t, o), "valor\n");
}

TEST_F(E2EAntiguos, Nivel16CDirectorioDeTrabajo) {
  wine::DirectorioTemporal dir;
  // The subdirectory is made from the host beforehand, because native 40 can only enter one that
  // exists.
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  const std::string t =
      programa(6, "cadena \"sub\"\ncadena \"aqui\"\ncadena \"x\"\n",
               std::string(" PUSH_CONST 0\n CALL_NATIVE 40 1\n") + kImprimir +
                   " PUSH_CONST 1\n PUSH_CONST 2\n CALL_NATIVE 11 2\n" + kImprimir);
  esperar_programa(ejecutar_texto(t, en_directorio(dir)), "0\n1\n");
  // The program wrote to the bare name "aqui", so finding the file under "sub" proves that native
  // 40 moved the working directory for later relative paths.
  EXPECT_EQ(leer_archivo(dir.en("sub/aqui")), "x");
}

TEST_F(E2EAntiguos, Nivel16DSistema) {
  const std::string t = programa(6, "entero 0\nentero 4\n",
                                 std::string(" PUSH_CONST 0\n CALL_NATIVE 41 1\n") + kImprimir +
                                     " PUSH_CONST 1\n CALL_NATIVE 41 1\n" + kImprimir);
  esperar_programa(ejecutar_texto(t), "Windows\nx86_64\n");
}

// The same level-1.6 program with --arena-128 goes to the current driver and
// runs as well.
TEST_F(E2EAntiguos, Nivel16ConArenaGrande) {
  OpcionesPrograma o;
  o.arena_128 = true;
  const std::string t = programa(6, "entero 0\n", std::string(" PUSH_CONST 0\n CALL_NATIVE 41 1\n") + kImprimir);
  esperar_programa(ejecutar_texto(t, o), "Windows\n");
}
