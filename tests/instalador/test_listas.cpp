/*
 * Checks which directories an installation creates and which files it copies on each platform,
 * under a made-up root. The tool directory is first resolved for a system and machine and made
 * relative to the root; that path and the platform name give the directory list, and the catalogue
 * with the launcher and REPL digests gives the copy list. Order counts in both: a parent comes
 * before its children, and tools, publisher, launcher and REPL script follow one another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instalador/listas.h"
#include "servicios/catalogo.h"

using namespace instalador;

namespace {

// Two different digests, so that swapping launcher and REPL script would show.
const std::string kL(64, 'a');
const std::string kR(64, 'b');

// The tool directory relative to the root, as the resolution names it.
std::string herramientas_de(const std::string& plataforma, const std::string& sistema,
                            const std::string& maquina) {
  const char* raiz = sistema == "Windows" ? "C:/o/" : "/o/";
  servicios::Herramientas h = servicios::resolver_herramientas(raiz, sistema, maquina);
  EXPECT_EQ(h.error, "");
  EXPECT_EQ(h.plataforma, plataforma);
  // With root /o/ the first 3 characters go: /o/bin/servicios-1.9.8/linux-arm64/ becomes
  // bin/servicios-1.9.8/linux-arm64/.
  return h.directorio.substr(h.raiz.size());
}

}  // namespace

TEST(Listas, Linux) {
  for (auto [plataforma, maquina] : {std::pair{"linux-x86_64", "x86_64"},
                                     std::pair{"linux-arm64", "aarch64"}}) {
    std::string p = plataforma;
    std::string td = herramientas_de(p, "Linux", maquina);
    EXPECT_EQ(td, "bin/servicios-1.9.8/" + p + "/");
    EXPECT_EQ(lista_directorios(td, p),
              (std::vector<std::string>{"bin", "bin/servicios-1.9.8", "bin/servicios-1.9.8/" + p,
                                        "bin/publicadores-n3", "bin/publicadores-n3/" + p,
                                        "herramientas", "reservas", "publicacion"}));

    auto catalogo = servicios::catalogo_herramientas(p);
    // Fatal, because the loops below index the first four entries.
    ASSERT_EQ(catalogo.size(), 4u);
    std::vector<EntradaCopia> esperada;
    for (const char* nombre : {"compilador.elf", "verificar.elf", "zovezodid.elf",
                               "zovezodid-arm.elf"}) {
      // The names and their order are written out here; the digests are filled in below from the
      // catalogue, once its names have been compared.
      esperada.push_back({td + nombre, "", 0500});
    }
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(catalogo[i].nombre, esperada[i].ruta.substr(td.size()));
      esperada[i].huella = catalogo[i].digesto;
    }
    esperada.push_back(
        {"bin/publicadores-n3/" + p + "/publicador.elf", servicios::huella_publicador(p), 0500});
    esperada.push_back({"bin/quivrena-candidato.elf", kL, 0500});
    esperada.push_back({"herramientas/repl.quir", kR, 0400});
    EXPECT_EQ(lista_copias(td, p, catalogo, kL, kR), esperada);
  }
}

TEST(Listas, Windows) {
  const std::string p = "windows-x86_64";
  std::string td = herramientas_de(p, "Windows", "x86_64");
  EXPECT_EQ(td, "windows-perfil-1.10n/instalado/");
  // The tools lie outside bin here, yet bin is still created, for the publisher and the launcher.
  EXPECT_EQ(lista_directorios(td, p),
            (std::vector<std::string>{"bin", "windows-perfil-1.10n",
                                      "windows-perfil-1.10n/instalado", "bin/publicadores-n3",
                                      "bin/publicadores-n3/windows-x86_64", "herramientas",
                                      "reservas", "publicacion"}));

  auto catalogo = servicios::catalogo_herramientas(p);
  auto copias = lista_copias(td, p, catalogo, kL, kR);
  std::vector<std::string> rutas;
  for (const auto& e : copias) rutas.push_back(e.ruta);
  EXPECT_EQ(rutas, (std::vector<std::string>{
                       td + "compilador.exe", td + "verificar.exe", td + "zovezodid.exe",
                       td + "compilador.zpc", td + "verificar.zpc", td + "zovezodid.zpc",
                       "bin/publicadores-n3/windows-x86_64/publicador.exe",
                       "bin/quivrena-candidato.exe", "herramientas/repl.quir"}));
  // Positions follow the list just compared: 0 to 5 tools, 6 publisher, 7 launcher, 8 REPL script.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(copias[i].huella, catalogo[i].digesto);
  EXPECT_EQ(copias[6].huella, servicios::huella_publicador(p));
  EXPECT_EQ(copias[7].huella, kL);
  EXPECT_EQ(copias[8].huella, kR);
  EXPECT_EQ(copias[8].modo, 0400);
}
