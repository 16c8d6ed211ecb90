#pragma once

// A fault-injecting layer that also notes every call that changes the file
// system or opens a file, in order, with paths shown relative to a base
// directory: "crear d", "quitar d", "borrar d/f", "abrir d/f 4",
// "permisos d/f 500" (octal). Tests read the notes to check the order of
// steps.

#include <string>
#include <string_view>
#include <vector>

#include "servicios/sistema_con_fallos.h"

class SistemaQueAnota : public servicios::SistemaConFallos {
 public:
  SistemaQueAnota(servicios::SistemaOperativo& interno, std::string base)
      : SistemaConFallos(interno), base_(std::move(base) + "/") {}

  std::vector<std::string> notas;

 protected:
  int64_t hacer_w13_fs_22(std::string_view ruta) override {
    anotar("crear", ruta);
    return SistemaConFallos::hacer_w13_fs_22(ruta);
  }
  int64_t hacer_w13_fs_23(std::string_view ruta) override {
    anotar("borrar", ruta);
    return SistemaConFallos::hacer_w13_fs_23(ruta);
  }
  int64_t hacer_w13_fs_24(std::string_view ruta) override {
    anotar("quitar", ruta);
    return SistemaConFallos::hacer_w13_fs_24(ruta);
  }
  int64_t hacer_w110n_permisos_ruta(std::string_view ruta, int64_t modo) override {
    anotar("permisos", ruta, octal(modo));
    return SistemaConFallos::hacer_w110n_permisos_ruta(ruta, modo);
  }
  int64_t hacer_w15b_abrir(std::string_view ruta, int64_t modo) override {
    anotar("abrir", ruta, std::to_string(modo));
    return SistemaConFallos::hacer_w15b_abrir(ruta, modo);
  }

 private:
  static std::string octal(int64_t modo) {
    std::string s;
    do {
      s.insert(s.begin(), static_cast<char>('0' + (modo & 7)));
      modo >>= 3;
    } while (modo != 0);
    return s;
  }

  void anotar(std::string_view que, std::string_view ruta, std::string_view extra = "") {
    std::string r(ruta);
    if (r.rfind(base_, 0) == 0) r.erase(0, base_.size());
    std::string nota = std::string(que) + " " + r;
    if (!extra.empty()) nota += " " + std::string(extra);
    notas.push_back(nota);
  }

  std::string base_;
};
