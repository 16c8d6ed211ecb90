// One staging in a process of its own, as a run of the launcher makes it:
//
//   preparar_una_vez ORIGEN/ DESTINO NOMBRE DIGESTO [NOMBRE DIGESTO ...]
//
// stages the named files of ORIGEN/ into the new directory DESTINO, each
// checked against its digest. Exit status 0 when the staging succeeded.
#include <cstdio>
#include <string>

#include "servicios/preparacion.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "uso: preparar_una_vez ORIGEN/ DESTINO NOMBRE DIGESTO ...\n");
    return 2;
  }
  servicios::Herramientas h;
  h.plataforma = "linux-x86_64";
  h.directorio = argv[1];
  for (int i = 3; i + 1 < argc; i += 2) h.archivos.push_back({argv[i], argv[i + 1]});
  servicios::CopiaHerramientas r = servicios::preparar_herramientas(h, std::string(argv[2]));
  if (!r.ok)
    std::fprintf(stderr, "codigo %lld limpieza %lld\n", static_cast<long long>(r.codigo),
                 static_cast<long long>(r.limpieza));
  return r.ok ? 0 : 1;
}
