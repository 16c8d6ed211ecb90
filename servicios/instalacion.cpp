/*
 * Checks an installation root against the expected digests and adds a publisher to it. Each public
 * operation reads the platform facts and validates the root under that platform's rules before it
 * builds any path. instalar_y_verificar chains the rest: the tools are checked first, then the
 * publisher is staged, then the whole root is checked again from disk. The first failure ends the
 * chain and names its step.
 */
#include "servicios/instalacion.h"

#include "servicios/catalogo.h"
#include "servicios/codigos.h"
#include "servicios/plataforma.h"
#include "servicios/preparacion.h"
#include "servicios/publicable.h"
#include "servicios/reservas.h"
#include "servicios/rutas.h"
#include "servicios/sha256.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

namespace {

inline constexpr int64_t kModoPublicadorInstalado = 0500;

// The running platform and the root validated under its rules; "" for
// either when refused.
struct RaizDePlataforma {
  std::string plataforma;
  std::string raiz;
};

RaizDePlataforma raiz_de_plataforma(const HechosSistema& hechos, ValorTexto raiz) {
  RaizDePlataforma r;
  r.plataforma = plataforma_de(texto_de(hechos.sistema), texto_de(hechos.maquina));
  // The root is validated only for a known platform, since the path rules depend on it. Callers
  // therefore test plataforma before raiz, to report the right step.
  if (!r.plataforma.empty()) r.raiz = validar_ruta(raiz, es_windows(r.plataforma), false);
  return r;
}

// 0 when the file at the path is publishable and has the platform's
// publisher digest; else -22, the hash's code or -1.
int64_t comprobar_publicador(const std::string& ruta, std::string_view plataforma) {
  // Files that are not publishable are turned away before any hashing.
  if (!archivo_publicable(ruta)) return kEntradaInvalida;
  Resultado<std::string> digesto = sha256_archivo(ruta);
  if (!digesto.ok()) return digesto.codigo;
  return coincide_digesto(digesto.valor, huella_publicador(plataforma)) ? 0 : kDigestDistinto;
}

}  // namespace

// ok is derived from the code alone, so a failure must never be passed in with code 0.
ResultadoInstalacion resultado_instalacion(std::string etapa, int64_t codigo, std::string archivo) {
  return ResultadoInstalacion{codigo == 0, std::move(etapa), codigo, std::move(archivo), 0};
}

ResultadoInstalacion verificar_servicios(ValorTexto raiz) {
  HechosSistema hechos = hechos_sistema();
  RaizDePlataforma r = raiz_de_plataforma(hechos, raiz);
  if (r.plataforma.empty()) return resultado_instalacion("plataforma", kPlataformaNoSoportada, "");
  if (r.raiz.empty()) return resultado_instalacion("entrada", kEntradaInvalida, "");
  VerificacionHerramientas v = verificar_herramientas(
      resolver_herramientas(r.raiz, texto_de(hechos.sistema), texto_de(hechos.maquina)));
  // A failed check may carry code 0; it becomes -22 here, because resultado_instalacion would
  // otherwise report it as a success.
  if (!v.ok)
    return resultado_instalacion("servicios", v.codigo != 0 ? v.codigo : kEntradaInvalida,
                                 v.archivo);
  return resultado_instalacion("servicios", 0, "");
}

ResultadoInstalacion verificar_instalacion(ValorTexto raiz) {
  // The tools come first: a failure there is returned unchanged and the publisher is not looked
  // at.
  ResultadoInstalacion servicios = verificar_servicios(raiz);
  if (!servicios.ok) return servicios;
  RaizDePlataforma r = raiz_de_plataforma(hechos_sistema(), raiz);
  // The facts read again must still name a platform and admit the root; a
  // relative publisher path must never be checked.
  if (r.plataforma.empty()) return resultado_instalacion("plataforma", kPlataformaNoSoportada, "");
  if (r.raiz.empty()) return resultado_instalacion("entrada", kEntradaInvalida, "");
  const std::string nombre = nombre_publicador(r.plataforma);
  const std::string p = r.raiz + std::string(kDirectorioPublicadores) + r.plataforma + "/" + nombre;
  int64_t codigo = comprobar_publicador(p, r.plataforma);
  if (codigo != 0) return resultado_instalacion("publicador", codigo, nombre);
  // The mode is compared exactly, so 0700 is refused just like a missing execute bit. Windows has
  // no such check.
  if (!es_windows(r.plataforma)) {
    Resultado<EstadoArchivo> e = sistema_activo().w14b_estado(p);
    if (!e.ok() || (e.valor.modo & kBitsPermiso) != kModoPublicadorInstalado)
      return resultado_instalacion("permisos", kModoIncorrecto, nombre);
  }
  return resultado_instalacion("completo", 0, "");
}

InstalacionPublicador instalar_publicador(ValorTexto raiz, ValorTexto origen) {
  InstalacionPublicador r;
  HechosSistema hechos = hechos_sistema();
  RaizDePlataforma destino = raiz_de_plataforma(hechos, raiz);
  if (destino.plataforma.empty()) {
    r.codigo = kPlataformaNoSoportada;
    return r;
  }
  const std::string& plataforma = destino.plataforma;
  const bool windows = es_windows(plataforma);
  const std::string o = validar_ruta(origen, windows, false);
  // r still holds its initial code of -22, which is the answer for a refused root or origin.
  if (destino.raiz.empty() || o.empty()) return r;

  const std::string base = destino.raiz + std::string(kDirectorioPublicadores);
  // The publishers' directory has to pass the private-directory check before anything is staged
  // below it.
  r.codigo = validar_directorio_privado(base, windows);
  if (r.codigo != 0) return r;
  const std::string nombre = nombre_publicador(plataforma);
  // The origin is checked before staging, so a wrong publisher is refused without creating the
  // platform's directory.
  r.codigo = comprobar_publicador(o + plataforma + "/" + nombre, plataforma);
  if (r.codigo != 0) return r;

  // The publisher is described as a tool set of one file, which lets preparar_herramientas stage
  // it with its expected digest as it does the catalogued tools.
  Herramientas publicador;
  publicador.plataforma = plataforma;
  publicador.directorio = o + plataforma + "/";
  publicador.archivos.push_back({nombre, huella_publicador(plataforma)});
  CopiaHerramientas copia = preparar_herramientas(publicador, base + plataforma);
  r.ok = copia.ok;
  r.codigo = copia.codigo;
  r.limpieza = copia.limpieza;
  // Only a successful staging reports a directory; after a failure, limpieza tells how its
  // clean-up went.
  if (copia.ok) r.directorio = copia.directorio;
  return r;
}

ResultadoInstalacion instalar_y_verificar(ValorTexto raiz, ValorTexto origen) {
  ResultadoInstalacion servicios = verificar_servicios(raiz);
  if (!servicios.ok) return servicios;
  InstalacionPublicador instalado = instalar_publicador(raiz, origen);
  if (!instalado.ok) {
    ResultadoInstalacion r = resultado_instalacion("instalar", instalado.codigo, "");
    // The staging's clean-up code would be lost otherwise, as resultado_instalacion sets it to 0.
    r.limpieza = instalado.limpieza;
    return r;
  }
  return verificar_instalacion(raiz);
}

}  // namespace servicios
