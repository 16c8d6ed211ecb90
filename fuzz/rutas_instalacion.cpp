// libFuzzer target for the installer's path checks: ORIGEN and DESTINO are
// accepted exactly when the path rules and the installer's limits allow
// them, in the forms the rules give; normalising the result gives it back;
// two accepted paths overlap when one tree holds the other, whichever comes
// first, and every path overlaps itself; the parent of DESTINO is a
// directory form one component shorter.
//
// Input: flags, then ORIGEN and DESTINO separated by a NUL byte. Flag bit 0
// selects the Windows rules; bits 1 and 2 make ORIGEN or DESTINO a value
// that is not a text.

#include <optional>
#include <string>
#include <string_view>

#include "fuzz/comun.h"
#include "fuzz/reglas_rutas.h"
#include "instalador/comprobaciones.h"

namespace {

using servicios::ValorTexto;

constexpr size_t kMaxRutaInstalacion = 3500;

// The form of an accepted ORIGEN or DESTINO; "" when refused.
std::string forma(ValorTexto v, bool windows) {
  if (!v) return "";
  const std::string d = fuzz::directorio_segun_reglas(*v, windows);
  return d.size() <= kMaxRutaInstalacion ? d : "";
}

void comprobar_padre(const std::string& destino, bool windows) {
  const std::string padre = instalador::padre_instalacion(destino);
  const std::string raiz = instalador::raiz_instalacion(destino);
  fuzz::exigir(raiz + "/" == destino, "raiz de la instalacion", raiz);
  fuzz::exigir(fuzz::directorio_segun_reglas(padre, windows) == padre, "padre sin forma", padre);
  fuzz::exigir(raiz.starts_with(padre), "padre ajeno", padre);
  const std::string_view nombre = std::string_view(raiz).substr(padre.size());
  fuzz::exigir(!nombre.empty() && nombre.find('/') == std::string_view::npos, "padre lejano", padre);
}

void comprobar_solapamiento(const std::string& a, const std::string& b, bool windows) {
  const bool solapadas = instalador::rutas_solapadas(a, b, windows);
  fuzz::exigir(solapadas == instalador::rutas_solapadas(b, a, windows), "solapamiento asimetrico");
  fuzz::exigir(solapadas == fuzz::arboles_solapados(a, b, windows), "solapamiento", a + " " + b);
  fuzz::exigir(instalador::rutas_solapadas(a, a, windows), "una ruta no se solapa consigo", a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  const fuzz::Entrada e = fuzz::leer_entrada(datos, largo);
  const bool w = e.bandera(0);
  const std::string t0 = e.texto(0), t1 = e.texto(1);
  const ValorTexto origen = e.bandera(1) ? std::nullopt : ValorTexto(t0);
  const ValorTexto destino = e.bandera(2) ? std::nullopt : ValorTexto(t1);

  const std::optional<instalador::RutasInstalacion> r = instalador::normalizar_rutas(origen, destino, w);
  const std::string o = forma(origen, w), d = forma(destino, w);
  const bool admitidas = !o.empty() && !d.empty() && !fuzz::es_raiz_segun_reglas(d, w);
  fuzz::exigir(r.has_value() == admitidas, admitidas ? "rechazadas" : "admitidas");
  if (!r) return 0;
  fuzz::exigir(r->origen == o, "origen", r->origen);
  fuzz::exigir(r->destino == d, "destino", r->destino);

  const auto otra_vez = instalador::normalizar_rutas(r->origen, r->destino, w);
  fuzz::exigir(otra_vez && otra_vez->origen == r->origen && otra_vez->destino == r->destino,
               "normalizar no es idempotente");
  comprobar_solapamiento(r->origen, r->destino, w);
  comprobar_padre(r->destino, w);
  return 0;
}
