#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "servicios/catalogo.h"
#include "servicios/sha256.h"
#include "tests/herramientas/herramientas_de_prueba.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

const std::vector<std::string> kPlataformas = {"linux-x86_64", "linux-arm64", "windows-x86_64"};

// Keeps the order and drops the digests, so a comparison of two results checks names and sequence
// alone.
std::vector<std::string> nombres(const std::vector<EntradaCatalogo>& entradas) {
  std::vector<std::string> n;
  for (const auto& e : entradas) n.push_back(e.nombre);
  return n;
}

// Copies the platform's stand-ins into `directorio` (ending with "/").
void copiar_catalogo(std::string_view plataforma, const std::string& directorio) {
  // copy_file does not create parent directories, so the target has to exist before the loop.
  std::filesystem::create_directories(directorio);
  for (const auto& e : catalogo_herramientas(plataforma))
    std::filesystem::copy_file(ruta_de_prueba(plataforma, e.nombre), directorio + e.nombre);
}

// A macro and not a function because GTEST_SKIP returns from the function it stands in: inside a
// helper it would end just the helper and the test would go on. Use it directly in a test body,
// before any work on files.
#define REQUIERE_CATALOGO_DE_PRUEBA()   \
  if (herramientas_de_prueba().empty()) \
  GTEST_SKIP() << "a build with a release manifest has no stand-in files"

}  // namespace

TEST(Catalogo, EntradasPorPlataformaEnSuOrden) {
  const std::vector<std::string> linux = {"compilador.elf", "verificar.elf", "zovezodid.elf",
                                          "zovezodid-arm.elf"};
  // The order matters beyond this test: verification counts the files that passed before the first
  // failure, so a reordered catalogue changes its results.
  EXPECT_EQ(nombres(catalogo_herramientas("linux-x86_64")), linux);
  EXPECT_EQ(nombres(catalogo_herramientas("linux-arm64")), linux);
  EXPECT_EQ(nombres(catalogo_herramientas("windows-x86_64")),
            (std::vector<std::string>{"compilador.exe", "verificar.exe", "zovezodid.exe",
                                      "compilador.zpc", "verificar.zpc", "zovezodid.zpc"}));
  // The platform name is matched exactly: other letter case, a trailing blank, an empty text and a
  // value that is no text all give an empty list.
  for (ValorTexto otro : {ValorTexto(""), ValorTexto("Linux-x86_64"), ValorTexto("WINDOWS-X86_64"),
                          ValorTexto("linux-x86_64 "), ValorTexto(std::nullopt)})
    EXPECT_TRUE(catalogo_herramientas(otro).empty()) << otro.value_or("<no es texto>");
}

TEST(Catalogo, DiecisieteDigestosDistintosEnMinusculas) {
  std::set<std::string> vistos;
  size_t total = 0;
  for (const auto& p : kPlataformas) {
    std::vector<std::string> digestos;
    for (const auto& e : catalogo_herramientas(p)) digestos.push_back(e.digesto);
    // The publisher is not among the catalogue entries, so its digest is added by hand. That makes
    // 4 + 1 for each Linux platform and 6 + 1 for Windows, 17 in all.
    digestos.push_back(huella_publicador(p));
    for (const auto& d : digestos) {
      // regex_match has to cover the whole text, so a digest of 63 or 65 digits fails as one with
      // capitals does.
      EXPECT_TRUE(std::regex_match(d, std::regex("[0-9a-f]{64}"))) << p << " " << d;
      vistos.insert(d);
      ++total;
    }
  }
  EXPECT_EQ(total, 17u);
  // As many distinct values as digests: no two files share one, not even the equally named files
  // of the two Linux platforms.
  EXPECT_EQ(vistos.size(), 17u);
}

TEST(Catalogo, HuellaDelPublicadorSoloDeLasTresPlataformas) {
  for (const auto& p : kPlataformas) EXPECT_EQ(huella_publicador(p).size(), 64u) << p;
  // An unknown platform gives an empty digest, which coincide_digesto refuses as an expected
  // value, so the two together cannot accept a file.
  for (ValorTexto otro : {ValorTexto(""), ValorTexto("linux"), ValorTexto("Windows-x86_64"),
                          ValorTexto(std::nullopt)})
    EXPECT_EQ(huella_publicador(otro), "");
  EXPECT_EQ(nombre_publicador("windows-x86_64"), "publicador.exe");
  EXPECT_EQ(nombre_publicador("linux-arm64"), "publicador.elf");
}

TEST(Catalogo, UnDigestoEsperadoVacioNuncaCoincide) {
  // Even two equal empty texts do not match; a plain comparison would let a missing digest pass.
  EXPECT_FALSE(coincide_digesto("", ""));
  EXPECT_FALSE(coincide_digesto("ab", ""));
  EXPECT_FALSE(coincide_digesto("ab", "AB"));
  EXPECT_TRUE(coincide_digesto("ab", "ab"));
}

TEST(Catalogo, LosDigestosDeUnaConstruccionDePruebaSonLosDeSusSustitutos) {
  REQUIERE_CATALOGO_DE_PRUEBA();
  EXPECT_EQ(herramientas_de_prueba().size(), 17u);
  for (const auto& p : kPlataformas) {
    auto entradas = catalogo_herramientas(p);
    entradas.push_back({nombre_publicador(p), huella_publicador(p)});
    for (const auto& e : entradas) {
      std::string ruta(ruta_de_prueba(p, e.nombre));
      EXPECT_EQ(sha256_archivo(ruta).valor, e.digesto) << p << " " << e.nombre;
    }
  }
  // The nativizer of linux-x86_64 hands its work to the real one, so that
  // runs can use it.
  EXPECT_EQ(std::filesystem::path(ruta_de_prueba("linux-x86_64", "zovezodid.elf")).filename(),
            "nativizador_prueba");
}

TEST(ResolverHerramientas, CadaPlataforma) {
  struct {
    const char *sistema, *maquina, *raiz, *plataforma, *directorio, *extension, *nativizador;
  } casos[] = {
      {"Linux", "x86_64", "/opt/q", "linux-x86_64", "/opt/q/bin/servicios-1.9.8/linux-x86_64/",
       ".elf", "zovezodid.elf"},
      {"Linux", "aarch64", "/opt/q/", "linux-arm64", "/opt/q/bin/servicios-1.9.8/linux-arm64/",
       ".elf", "zovezodid-arm.elf"},
      {"Windows", "x86_64", "C:\\Q\\x", "windows-x86_64", "C:/Q/x/windows-perfil-1.10n/instalado/",
       ".exe", "zovezodid.exe"},
  };
  for (const auto& c : casos) {
    // The roots come with and without a final separator, and with backslashes for Windows:
    // "C:\Q\x" has to become "C:/Q/x/" before the directory is appended.
    Herramientas h = resolver_herramientas(c.raiz, c.sistema, c.maquina);
    SCOPED_TRACE(c.plataforma);
    EXPECT_EQ(h.error, "");
    EXPECT_EQ(h.plataforma, c.plataforma);
    EXPECT_EQ(nombres(h.archivos), nombres(catalogo_herramientas(c.plataforma)));
    EXPECT_EQ(h.raiz.back(), '/');
    EXPECT_EQ(h.directorio, c.directorio);
    // rfind from position 0 can match at the start only, so this says that the directory begins
    // with the normalised root.
    EXPECT_EQ(h.directorio.rfind(h.raiz, 0), 0u);
    EXPECT_EQ(h.extension, c.extension);
    EXPECT_EQ(h.compilador, h.directorio + "compilador" + c.extension);
    EXPECT_EQ(h.verificador, h.directorio + "verificar" + c.extension);
    // The name comes from the table because arm64 uses zovezodid-arm.elf, which the extension
    // alone does not give.
    EXPECT_EQ(h.nativizador, h.directorio + c.nativizador);
  }
}

TEST(ResolverHerramientas, Fallos) {
  struct {
    ValorTexto raiz, sistema, maquina;
    const char *error, *plataforma;
  } casos[] = {
      {"/opt/q", "Linux", "arm64", "plataforma no soportada", ""},
      {"/opt/q", "linux", "x86_64", "plataforma no soportada", ""},
      {"/opt/q", std::nullopt, "x86_64", "plataforma no soportada", ""},
      {"opt/q", "Linux", "x86_64", "raiz no admitida", "linux-x86_64"},
      {"/opt/../q", "Linux", "aarch64", "raiz no admitida", "linux-arm64"},
      {"/opt/q", "Windows", "x86_64", "raiz no admitida", "windows-x86_64"},
      {std::nullopt, "Linux", "x86_64", "raiz no admitida", "linux-x86_64"},
  };
  for (const auto& c : casos) {
    Herramientas h = resolver_herramientas(c.raiz, c.sistema, c.maquina);
    EXPECT_EQ(h.error, c.error);
    // A refused root still reports the platform, while an unsupported system or machine leaves it
    // empty.
    EXPECT_EQ(h.plataforma, c.plataforma);
    EXPECT_TRUE(h.archivos.empty());
    // The joined text is empty only if all six fields are, so a failed record offers no partial
    // path to use by mistake.
    EXPECT_EQ(h.raiz + h.directorio + h.extension + h.compilador + h.verificador + h.nativizador,
              "");
  }
}

TEST(VerificarHerramientas, ArbolIntactoYElPrimerArchivoQueFalla) {
  REQUIERE_CATALOGO_DE_PRUEBA();
  DirectorioTemporal dir;
  std::string raiz = dir.ruta() + "/";
  ASSERT_TRUE(montar_instalacion(raiz, "linux-x86_64"));
  Herramientas h = resolver_herramientas(raiz, "Linux", "x86_64");
  VerificacionHerramientas v = verificar_herramientas(h);
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.archivo, "");
  EXPECT_EQ(v.codigo, 0);
  // All four Linux entries passed; the count includes passed files only.
  EXPECT_EQ(v.verificados, 4);

  // The second file altered, then the third missing as well: the first that
  // fails ends the check.
  std::string segundo = h.directorio + "verificar.elf";
  ::chmod(segundo.c_str(), 0600);
  escribir_archivo(segundo, "otro contenido\n");
  v = verificar_herramientas(h);
  EXPECT_FALSE(v.ok);
  EXPECT_EQ(v.archivo, "verificar.elf");
  // -1 stands for contents that do not match the digest, and 1 file, compilador.elf, had passed
  // before it.
  EXPECT_EQ(v.codigo, -1);
  EXPECT_EQ(v.verificados, 1);

  // The second file is restored before the third is removed; otherwise its mismatch would end the
  // check first and the missing file would not be reached. The copy needs overwrite_existing
  // because the altered file is still there.
  std::filesystem::copy_file(ruta_de_prueba("linux-x86_64", "verificar.elf"), segundo,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(h.directorio + "zovezodid.elf");
  v = verificar_herramientas(h);
  EXPECT_FALSE(v.ok);
  EXPECT_EQ(v.archivo, "zovezodid.elf");
  // A missing file gives -2, unlike the -1 of altered contents, after two files that passed.
  EXPECT_EQ(v.codigo, -2);
  EXPECT_EQ(v.verificados, 2);
}

TEST(VerificarHerramientas, CatalogoDeWindows) {
  REQUIERE_CATALOGO_DE_PRUEBA();
  DirectorioTemporal dir;
  Herramientas h = resolver_herramientas("C:/q/", "Windows", "x86_64");
  // The Windows root does not exist here, so the record is pointed at a temporary directory. The
  // names and digests stay those of the Windows catalogue.
  h.directorio = dir.ruta() + "/instalado/";
  copiar_catalogo("windows-x86_64", h.directorio);
  VerificacionHerramientas v = verificar_herramientas(h);
  EXPECT_TRUE(v.ok);
  EXPECT_EQ(v.verificados, 6);
  // A file of the other Windows set in the place of one: its digest differs.
  std::filesystem::copy_file(ruta_de_prueba("windows-x86_64", "compilador.exe"),
                             h.directorio + "compilador.zpc",
                             std::filesystem::copy_options::overwrite_existing);
  v = verificar_herramientas(h);
  EXPECT_EQ(v.archivo, "compilador.zpc");
  EXPECT_EQ(v.codigo, -1);
  // compilador.zpc is the fourth entry, after the three .exe files.
  EXPECT_EQ(v.verificados, 3);
}

TEST(VerificarHerramientas, RegistroConErrorNoEsOk) {
  VerificacionHerramientas v = verificar_herramientas(resolver_herramientas("/q", "Linux", "mips"));
  EXPECT_FALSE(v.ok);
  // The code stays 0 and no file is named although the check did not succeed, so callers have to
  // test ok and not the code.
  EXPECT_EQ(v.codigo, 0);
  EXPECT_EQ(v.archivo, "");
  EXPECT_EQ(v.verificados, 0);
}
