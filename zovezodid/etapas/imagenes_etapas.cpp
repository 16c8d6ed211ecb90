#include "zovezodid/etapas/imagenes_etapas.h"

#include <vector>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/cabeceras.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/marco_antiguo.h"
#include "zovezodid/pe/piezas_importacion.h"

namespace zovezodid {

namespace {

constexpr int64_t kLimiteCodigo = 0x40000;
constexpr int64_t kRvaArena = 0x42000;
constexpr int64_t kBusquedaKernel32 = 64;
constexpr int64_t kDescriptor = 20;
constexpr std::string_view kArgv = "CommandLineToArgvW";

int64_t alinear(int64_t n, int64_t a) { return (n + a - 1) / a * a; }

// Bytes of a table of n entries and its closing zero.
int64_t tabla(int64_t n) { return 8 * (n + 1); }

// The next item after one that starts at o and holds n bytes.
int64_t siguiente(const DisposicionEtapa& d, int64_t o, int64_t n) {
  return d.nombres_cada_16 ? o + 16 : alinear(o + n, 2);
}

struct Idata {
  std::string bytes;
  int64_t fin_iat;  // end of the last address table
};

// Descriptors from 0, the lookup tables and address tables, then the hint/name
// entries (KERNEL32.dll's, then CommandLineToArgvW) and the DLL names.
Idata idata_etapa(const DisposicionEtapa& d) {
  const int64_t iat_k = iat_kernel32_etapa(d);
  std::vector<int64_t> nombres;
  std::vector<pe::Elemento> elementos;
  int64_t o = d.inicio_nombres;
  for (int i = 0; i < d.slots_kernel32; ++i) {
    const std::string entrada = pe::entrada_nombre(pe::pe_funcion_kernel32(i));
    nombres.push_back(o);
    elementos.push_back({o, entrada});
    o = siguiente(d, o, static_cast<int64_t>(entrada.size()));
  }
  const int64_t entrada_argv = o;
  if (d.con_shell32) {
    const std::string entrada = pe::entrada_nombre(kArgv);
    elementos.push_back({o, entrada});
    o = siguiente(d, o, static_cast<int64_t>(entrada.size()));
  }
  const int64_t nombre_kernel32 = o;
  const int64_t nombre_shell32 = siguiente(d, o, 13);
  const std::string kernel32 = pe::tabla_importacion(nombres, kRvaIdataEtapas);
  elementos.push_back({kBusquedaKernel32, kernel32});
  elementos.push_back({iat_k, kernel32});
  elementos.push_back({nombre_kernel32, pe::nombre_dll("KERNEL32.dll")});
  std::string descriptores = pe_descriptor_importacion(
      kRvaIdataEtapas + kBusquedaKernel32, kRvaIdataEtapas + nombre_kernel32, kRvaIdataEtapas + iat_k);
  int64_t fin_iat = iat_k + tabla(d.slots_kernel32);
  if (d.con_shell32) {
    const int64_t iat_s = iat_shell32_etapa(d), busqueda_s = iat_s - tabla(1);
    const std::string shell32 = pe::tabla_importacion({entrada_argv}, kRvaIdataEtapas);
    elementos.push_back({busqueda_s, shell32});
    elementos.push_back({iat_s, shell32});
    elementos.push_back({nombre_shell32, pe::nombre_dll("SHELL32.dll")});
    descriptores += pe_descriptor_importacion(kRvaIdataEtapas + busqueda_s, kRvaIdataEtapas + nombre_shell32,
                                              kRvaIdataEtapas + iat_s);
    fin_iat = iat_s + tabla(1);
  }
  return {pe::colocar_elementos(std::move(descriptores), std::move(elementos)), fin_iat};
}

}  // namespace

std::string imagen_windows_etapa(std::string_view codigo_final, const DisposicionEtapa& d) {
  const int64_t longitud = static_cast<int64_t>(codigo_final.size());
  if (longitud > kLimiteCodigo) wsys_fail("Windows: codigo excesivo");
  const int64_t crudo_texto = alinear(longitud, 512);
  const Idata idata = idata_etapa(d);
  const int64_t iat = iat_kernel32_etapa(d);
  pe::ValoresCabeceras v = {crudo_texto,
                            d.crudo_idata,
                            static_cast<int64_t>(idata.bytes.size()),
                            d.arena,
                            kRvaIdataEtapas,
                            kDescriptor * (d.con_shell32 ? 3 : 2),
                            idata.fin_iat - iat};
  v.rva_idata = kRvaIdataEtapas;
  v.rva_iat = kRvaIdataEtapas + iat;
  v.rva_arena = kRvaArena;
  v.virtual_texto = kLimiteCodigo;
  v.compromiso_pila = 0x100000;
  v.con_arena = d.arena != 0;
  return pe::cabeceras_pe(v) + pe_rellenar(codigo_final, crudo_texto) + pe_rellenar(idata.bytes, d.crudo_idata);
}

// KERNEL32.dll's lookup table at 64, its address table on the next 16-byte
// boundary, then SHELL32.dll's lookup table and address table likewise.
int64_t iat_kernel32_etapa(const DisposicionEtapa& d) {
  return alinear(kBusquedaKernel32 + tabla(d.slots_kernel32), 16);
}

int64_t iat_shell32_etapa(const DisposicionEtapa& d) {
  return alinear(iat_kernel32_etapa(d) + tabla(d.slots_kernel32), 16) + tabla(1);
}

// slots, SHELL32.dll, first hint/name entry, 16-byte steps, .idata raw size, arena.
const DisposicionEtapa kImagenEtapa1 = {3, false, 128, true, 512, 0};
const DisposicionEtapa kImagenEtapa2 = {3, false, 128, true, 512, 0x1000000};
const DisposicionEtapa kImagenEtapa5b = {9, false, 224, false, 512, 0x1002000};
const DisposicionEtapa kImagenEtapa5c = {12, true, 320, false, 1024, 0x1002000};
const DisposicionEtapa kImagenEtapa5d = {16, true, 400, false, 1024, 0x1002000};

std::string imagen_windows_etapa1(std::string_view c) { return imagen_windows_etapa(c, kImagenEtapa1); }
std::string imagen_windows_etapa2(std::string_view c) { return imagen_windows_etapa(c, kImagenEtapa2); }
std::string imagen_windows_etapa5b(std::string_view c) { return imagen_windows_etapa(c, kImagenEtapa5b); }
std::string imagen_windows_etapa5c(std::string_view c) { return imagen_windows_etapa(c, kImagenEtapa5c); }
std::string imagen_windows_etapa5d(std::string_view c) { return imagen_windows_etapa(c, kImagenEtapa5d); }

}  // namespace zovezodid
