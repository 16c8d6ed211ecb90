/*
 * Translates p-code modules of levels 1.4 to 1.6 into a code buffer and the image that goes with
 * it. Each entry point hands a module below its level to the driver before it; at level 1.6,
 * revisions B to D also hand down a module that calls none of their own natives. Otherwise the
 * translation runs in a fixed order: functions, common head, optional runtime parts, then the
 * symbols of the image. The function pass is given the flags that the runtime step reads to choose
 * its parts, so the functions must come first.
 */
#include <array>
#include <string_view>

#include "zovezodid/generador/bucle_traduccion.h"
#include "zovezodid/generador/nativas_antiguas.h"
#include "zovezodid/generador/runtime_antiguo.h"
#include "zovezodid/generador/traduccion_antigua.h"
#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/descriptores.h"
#include "zovezodid/runtime/permisos.h"
#include "zovezodid/runtime/sistema.h"
#include "zovezodid/tabla_nativas.h"

namespace zovezodid {

namespace {

// The revisions of level 1.6: each is the one before it plus its own natives,
// runtime family, symbols and image builder.
struct Revision16 {
  char letra;                // its own natives carry it in the native table
  std::string_view rechazo;  // for the natives it does not know
  ImagenAntigua imagen;
};

// Both the index into kRevisiones and a rank: emitir_marcados_v16 compares them with >=, so they
// must stay in ascending order.
enum { kRevA, kRevB, kRevC, kRevD };

// In the order of the enum above, since traducir_revision_16 picks its entry by that number.
constexpr std::array<Revision16, 4> kRevisiones = {{
    {'A', "Windows 1.6A: primitiva no soportada", ImagenAntigua::v16a},
    {'B', "Windows 1.6B: primitiva no soportada", ImagenAntigua::v16b},
    {'C', "Windows 1.6C: primitiva no soportada", ImagenAntigua::v16c},
    {'D', "Windows 1.6D: primitiva no soportada", ImagenAntigua::v16d},
}};

// Link, limits, start-up and functions, with natives from `umbral` on
// rejected; the runtime follows.
BufferCodigo traducir_funciones_antiguas(ModuloPcode& modulo, uint32_t umbral, std::string_view rechazo,
                                         BanderasAntiguas& banderas) {
  BufferCodigo b;
  EnlaceRealbits enlace;
  iniciar_traduccion(modulo, b, enlace);
  // The level shows only in the callback: umbral, rechazo and banderas reach the native
  // translator, while the loop is the same for 1.4, 1.5 and 1.6.
  traducir_funciones(b, modulo, [&](uint32_t a, int64_t ip) {
    traducir_nativa_antigua(b, a, ip, enlace, banderas, umbral, rechazo);
  });
  return b;
}

// Level 1.4: the image by the natives used.
ImagenAntigua emitir_marcados_v14(BufferCodigo& b, const BanderasAntiguas& f) {
  // usa_listar alone settles the image as v14c; usa_estado then only adds its part ahead of the
  // listing one.
  if (f.usa_listar) {
    if (f.usa_estado) emitir_w14b_estado(b);
    emitir_w14c_listar(b);
    return ImagenAntigua::v14c;
  }
  if (f.usa_estado) {
    emitir_w14b_estado(b);
    return ImagenAntigua::v14b;
  }
  return ImagenAntigua::v14a;
}

// Level 1.5; a module without natives 28 to 34 gets the image of level 1.4.
ImagenAntigua emitir_marcados_v15(BufferCodigo& b, const BanderasAntiguas& f) {
  if (!f.usa_descriptores && !f.usa_permisos) return emitir_marcados_v14(b, f);
  if (f.usa_estado) emitir_w14b_estado(b);
  if (f.usa_listar) emitir_w14c_listar(b);
  if (f.usa_permisos) emitir_w15a_permisos(b);
  // Permissions without descriptors stop here, with none of the descriptor parts.
  if (!f.usa_descriptores) return ImagenAntigua::v15a;
  emitir_w15b_abrir(b);
  if (f.usa_lectura_escritura) emitir_w15c_leer(b);
  // Without positioning the image is v15c even when usa_lectura_escritura is false and the reading
  // part was left out.
  if (!f.usa_posicionar) return ImagenAntigua::v15c;
  emitir_w15d_posicionar(b);
  return ImagenAntigua::v15d;
}

// Level 1.6 at revision r.
void emitir_marcados_v16(BufferCodigo& b, const BanderasAntiguas& f, int r) {
  if (f.usa_estado) emitir_w14b_estado(b);
  if (f.usa_listar) emitir_w14c_listar(b);
  if (f.usa_permisos) emitir_w15a_permisos(b);
  if (f.usa_descriptores) emitir_w15b_abrir(b);
  if (f.usa_lectura_escritura) emitir_w15c_leer(b);
  if (f.usa_posicionar) emitir_w15d_posicionar(b);
  // From here on the revision decides, not the flags: kRevC, for example, emits the parts of 16a,
  // 16b and 16c whether or not the module uses them.
  emitir_w16a_tiempo(b);
  if (r >= kRevB) emitir_w16b_entorno(b);
  if (r >= kRevC) emitir_w16c_directorio(b);
  if (r >= kRevD) emitir_w16d_sistema(b);
}

// Some CALL_NATIVE of the module, reachable or not, calls a native of the
// revision's own.
bool llama_nativas_propias(const ModuloPcode& modulo, const Revision16& rev) {
  bool hallada = false;
  for (uint32_t ip = 0; ip < modulo.num_instrucciones; ++ip) {
    const InstruccionPcode ins = decodificar_instruccion(modulo, ip);
    // The range test must come before the table lookups. The level is compared as well as the
    // letter because letters recur between levels: 1.4 has a C and 1.5 a D.
    if (ins.opcode == CALL_NATIVE && ins.a < NUM_NATIVAS && tabla_nativas[ins.a].version_menor == 6 &&
        tabla_nativas[ins.a].revision == rev.letra)
      hallada = true;
  }
  return hallada;
}

// Rejects only levels above 1.6; the callers have already sent the lower ones elsewhere.
TraduccionAntigua traducir_revision_16(ModuloPcode& modulo, int r) {
  if (modulo.version_menor > 6) fallar_backend("Windows requiere p-code 1.0 a 1.6");
  const Revision16& rev = kRevisiones[r];
  TraduccionAntigua t;
  BanderasAntiguas banderas;
  t.buffer = traducir_funciones_antiguas(modulo, primera_nativa_tras(6, rev.letra), rev.rechazo, banderas);
  emitir_cabeza_antigua(t.buffer);
  emitir_marcados_v16(t.buffer, banderas, r);
  t.imagen = rev.imagen;
  // Takes the image set just above, so the assignment has to come first.
  plantar_simbolos_antiguos(t.buffer, t.imagen);
  return t;
}

// Revisions B to D: a module below level 1.6, or one that calls none of the
// revision's own natives, goes to the revision before.
template <TraduccionAntigua (*anterior)(ModuloPcode&)>
TraduccionAntigua traducir_revision_propia(ModuloPcode& modulo, int r) {
  if (modulo.version_menor < 6) return anterior(modulo);
  // A 1.6 module with natives of revision B but none of C or D, given to the 1.6D driver, passes
  // through C and is translated by B. A module above 1.6 may also be handed down, but whichever
  // revision takes it rejects it.
  if (!llama_nativas_propias(modulo, kRevisiones[r])) return anterior(modulo);
  return traducir_revision_16(modulo, r);
}

}  // namespace

TraduccionAntigua traducir_windows_v14(ModuloPcode& modulo) {
  if (modulo.version_menor < 4) return traducir_windows_v13(modulo);
  if (modulo.version_menor > 4) fallar_backend("Windows requiere p-code 1.0 a 1.4");
  TraduccionAntigua t;
  BanderasAntiguas banderas;
  t.buffer = traducir_funciones_antiguas(modulo, primera_nativa_tras(4, 'C'), "Windows 1.4C: primitiva no soportada",
                                         banderas);
  emitir_cabeza_antigua(t.buffer);
  // The image is known only once the runtime parts are chosen, and the symbols depend on it.
  t.imagen = emitir_marcados_v14(t.buffer, banderas);
  plantar_simbolos_antiguos(t.buffer, t.imagen);
  return t;
}

TraduccionAntigua traducir_windows_v15(ModuloPcode& modulo) {
  if (modulo.version_menor < 5) return traducir_windows_v14(modulo);
  if (modulo.version_menor > 5) fallar_backend("Windows requiere p-code 1.0 a 1.5");
  TraduccionAntigua t;
  BanderasAntiguas banderas;
  t.buffer = traducir_funciones_antiguas(modulo, primera_nativa_tras(5, 'D'), "Windows 1.5D: primitiva no soportada",
                                         banderas);
  emitir_cabeza_antigua(t.buffer);
  // May still return an image of level 1.4, for a 1.5 module that uses neither descriptors nor
  // permissions.
  t.imagen = emitir_marcados_v15(t.buffer, banderas);
  plantar_simbolos_antiguos(t.buffer, t.imagen);
  return t;
}

TraduccionAntigua traducir_windows_v16a(ModuloPcode& modulo) {
  if (modulo.version_menor < 6) return traducir_windows_v15(modulo);
  // Revision A ends the descent within level 1.6, so it takes the module without looking for
  // natives of its own.
  return traducir_revision_16(modulo, kRevA);
}

TraduccionAntigua traducir_windows_v16b(ModuloPcode& modulo) {
  return traducir_revision_propia<traducir_windows_v16a>(modulo, kRevB);
}

TraduccionAntigua traducir_windows_v16c(ModuloPcode& modulo) {
  return traducir_revision_propia<traducir_windows_v16b>(modulo, kRevC);
}

TraduccionAntigua traducir_windows_v16d(ModuloPcode& modulo) {
  return traducir_revision_propia<traducir_windows_v16c>(modulo, kRevD);
}

}  // namespace zovezodid
