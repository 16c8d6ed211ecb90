/*
 * Maps a platform and an installation root to tool paths and expected digests, then checks the
 * files against them. resolver_herramientas builds the record by text alone, and
 * verificar_herramientas is the step that reads the disk, taking the directory and file list from
 * that record. The release digest table feeds both the tool list and the publisher's digest, which
 * are kept apart.
 */
#include "servicios/catalogo.h"

#include "servicios/codigos.h"
#include "servicios/digestos_release.h"
#include "servicios/plataforma.h"
#include "servicios/rutas.h"
#include "servicios/sha256.h"

namespace servicios {

namespace {

// Tool directory and nativizer of each platform, below the root.
struct DisposicionPlataforma {
  std::string_view plataforma;
  std::string_view directorio;  // "" for bin/servicios-1.9.8/<platform>/
  std::string_view nativizador;
};

// A platform that plataforma_de can name needs a row here, because resolver_herramientas uses the
// row it finds without a further test.
constexpr DisposicionPlataforma kDisposiciones[] = {
    {"linux-x86_64", "", "zovezodid.elf"},
    {"linux-arm64", "", "zovezodid-arm.elf"},
    {kPlataformaWindows, "windows-perfil-1.10n/instalado/", "zovezodid.exe"},
};

}  // namespace

bool coincide_digesto(std::string_view calculado, std::string_view esperado) {
  // The empty case is tested apart because two empty texts would otherwise compare equal.
  return !esperado.empty() && calculado == esperado;
}

std::vector<EntradaCatalogo> catalogo_herramientas(ValorTexto plataforma) {
  std::vector<EntradaCatalogo> entradas;
  if (!plataforma) return entradas;
  std::string publicador = nombre_publicador(*plataforma);
  // The publisher is left out of the tool list; its digest is obtained through huella_publicador
  // instead.
  for (const auto& d : digestos_release())
    if (d.plataforma == *plataforma && d.archivo != publicador)
      entradas.push_back({std::string(d.archivo), std::string(d.digesto)});
  return entradas;
}

std::string nombre_publicador(std::string_view plataforma) {
  return "publicador" + std::string(extension_de(plataforma));
}

std::string huella_publicador(ValorTexto plataforma) {
  if (!plataforma) return "";
  std::string publicador = nombre_publicador(*plataforma);
  for (const auto& d : digestos_release())
    if (d.plataforma == *plataforma && d.archivo == publicador) return std::string(d.digesto);
  return "";
}

Herramientas resolver_herramientas(ValorTexto raiz, ValorTexto sistema, ValorTexto maquina) {
  Herramientas h;
  h.plataforma = plataforma_de(sistema, maquina);
  // Each error is set before its test, so an early return already carries the reason; it is
  // cleared once both tests have passed.
  h.error = kErrorPlataformaNoSoportada;
  if (h.plataforma.empty()) return h;
  bool windows = es_windows(h.plataforma);
  std::string normalizada = normalizar_directorio(raiz, windows);
  h.error = kErrorRaizNoAdmitida;
  if (normalizada.empty()) return h;

  const DisposicionPlataforma* d = nullptr;
  for (const auto& c : kDisposiciones)
    if (c.plataforma == h.plataforma) d = &c;
  h.error.clear();
  h.raiz = normalizada;
  // The normalised root ends with "/", so the parts join directly: "/opt/q/" on linux-arm64 gives
  // "/opt/q/bin/servicios-1.9.8/linux-arm64/".
  h.directorio = normalizada + (d->directorio.empty() ? "bin/servicios-1.9.8/" + h.plataforma + "/"
                                                      : std::string(d->directorio));
  h.extension = extension_de(h.plataforma);
  h.compilador = h.directorio + "compilador" + h.extension;
  h.verificador = h.directorio + "verificar" + h.extension;
  h.nativizador = h.directorio + std::string(d->nativizador);
  h.archivos = catalogo_herramientas(h.plataforma);
  return h;
}

VerificacionHerramientas verificar_herramientas(const Herramientas& herramientas) {
  VerificacionHerramientas v;
  if (!herramientas.error.empty()) return v;
  for (const auto& entrada : herramientas.archivos) {
    Resultado<std::string> digesto = sha256_archivo(herramientas.directorio + entrada.nombre);
    // The name is recorded before the result is looked at, so both failure exits report it. If the
    // third file differs, archivo names it, codigo is -1 and verificados is 2.
    v.archivo = entrada.nombre;
    if (!digesto.ok()) {
      v.codigo = digesto.codigo;
      return v;
    }
    if (!coincide_digesto(digesto.valor, entrada.digesto)) {
      v.codigo = kDigestDistinto;
      return v;
    }
    ++v.verificados;
  }
  // The last name checked is still held here and must go, since a name means the check stopped
  // there. An empty file list also arrives here, with verificados 0.
  v.archivo.clear();
  v.ok = true;
  return v;
}

}  // namespace servicios
