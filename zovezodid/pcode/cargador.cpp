#include "zovezodid/pcode/cargador.h"

#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/leer_modulo.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/pcode/pila.h"
#include "zovezodid/pcode/validador.h"

namespace zovezodid {

namespace {

using Lector = ModuloPcode (*)(std::string_view);
using Validador = void (*)(const ModuloPcode&, const FuncionPcode&, const InstruccionPcode&,
                           TablaAridades);

ModuloPcode cargar(std::string_view bytes, int nivel, Lector leer, Validador validar) {
  ModuloPcode modulo = leer(bytes);
  const TablaAridades aridades = prefijo_aridades(tabla_niveles[nivel].longitud_tabla);
  if (modulo.funciones[0].parametros != 0) fallar_pcode("principal con parametros");
  uint32_t fin_previo = 0;
  const size_t n = modulo.funciones.size();
  for (size_t i = 0; i < n; ++i) {
    const FuncionPcode& f = modulo.funciones[(i + 1) % n];
    if (f.inicio != fin_previo || f.fin <= f.inicio || f.fin > modulo.num_instrucciones ||
        f.parametros > f.locales || f.locales > MAXIMO_LOCALES)
      fallar_pcode("region de funcion invalida");
    fin_previo = f.fin;
    for (uint32_t ip = f.inicio; ip < f.fin; ++ip)
      validar(modulo, f, decodificar_instruccion(modulo, ip), aridades);
    validar_pila(modulo, f);
  }
  if (fin_previo != modulo.num_instrucciones) fallar_pcode("codigo sin funcion");
  return modulo;
}

}  // namespace

ModuloPcode cargar_modulo_v12(std::string_view bytes) {
  return cargar(bytes, 2, leer_modulo, validar_instruccion);
}
ModuloPcode cargar_modulo_v13(std::string_view bytes) {
  return cargar(bytes, 3, leer_modulo_v13, validar_instruccion_v13);
}
ModuloPcode cargar_modulo_v14(std::string_view bytes) {
  return cargar(bytes, 4, leer_modulo_v14, validar_instruccion_v14);
}
ModuloPcode cargar_modulo_v15(std::string_view bytes) {
  return cargar(bytes, 5, leer_modulo_v15, validar_instruccion_v15);
}
ModuloPcode cargar_modulo_v16(std::string_view bytes) {
  return cargar(bytes, 6, leer_modulo_v16, validar_instruccion_v16);
}
ModuloPcode cargar_modulo_v17(std::string_view bytes) {
  return cargar(bytes, 7, leer_modulo_v17, validar_instruccion_v17);
}
ModuloPcode cargar_modulo_v18(std::string_view bytes) {
  return cargar(bytes, 8, leer_modulo_v18, validar_instruccion_v18);
}
ModuloPcode cargar_modulo_v19(std::string_view bytes) {
  return cargar(bytes, 9, leer_modulo_v19, validar_instruccion_v19);
}
ModuloPcode cargar_modulo_v110(std::string_view bytes) {
  return cargar(bytes, 10, leer_modulo_v110, validar_instruccion_v110);
}

}  // namespace zovezodid
