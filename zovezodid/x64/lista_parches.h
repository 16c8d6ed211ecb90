#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zovezodid/fallo.h"
#include "zovezodid/x64/partes_codigo.h"
#include "zovezodid/x64/registro_etiquetas.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// The rel32 references in order of creation: the end of each field and its
// placeholder's part. Field ends and parts only grow, so the list keeps each
// reference as its step from the one before: one byte for the usual short
// step (a longer or backward one takes a record of nine bytes). The number
// of a reference's label is not kept here: until assembly fills the
// placeholder, the number is what the placeholder holds, and the walk reads
// it from the code it is given.
class ListaParches {
 public:
  struct Referencia {
    int64_t fin_campo;
    size_t indice_parte;
    Etiqueta etiqueta;
  };

  // The number of references, counted along the list.
  size_t size() const {
    size_t n = 0;
    recorrer_fines([&n](uint32_t, uint32_t) { ++n; });
    return n;
  }
  bool empty() const { return pasos_.size() == 0; }
  void reserve(size_t n) { pasos_.reserve(n); }

  // Records a reference whose placeholder ends at fin_campo in the code: a
  // series of one, in room made for it.
  void agregar(size_t indice_parte, int64_t fin_campo) {
    Serie s{pasos_.espacio(kBytesSalto), fin_, parte_, 0};
    anotar(s, indice_parte, fin_campo);
    cerrar(s);
  }

  // References recorded one by one into the room already made, then counted
  // at once (cerrar): for a writer of several references in a row, which
  // keeps the series in registers. Where the ends and parts of a series differ
  // by constants, the steps after the first fold into constants.
  struct Serie {
    char* destino;
    uint64_t fin, parte;
    size_t bytes;
  };
  // Whether k more references fit in the room already made, whatever their
  // steps.
  bool caben(size_t k) const { return pasos_.cabe(k * kBytesSalto); }
  // A series in the room caben admitted.
  Serie empezar() { return Serie{pasos_.espacio(0), fin_, parte_, 0}; }
  [[gnu::always_inline]] static void anotar(Serie& s, size_t indice_parte, int64_t fin_campo) {
    const int paso = paso_de(s.fin, s.parte, indice_parte, fin_campo);
    if (paso >= 0) {
      s.destino[s.bytes++] = static_cast<char>(paso);
    } else {
      s.bytes += escribir_salto(s.destino + s.bytes, fin_campo, indice_parte);
    }
    s.fin = static_cast<uint64_t>(fin_campo);
    s.parte = indice_parte;
  }
  void cerrar(const Serie& s) {
    exigir_32_bits(s.fin, s.parte);
    pasos_.avanzar(s.bytes);
    fin_ = s.fin;
    parte_ = s.parte;
  }

  // Calls f(Referencia) for each reference in order of creation, with the
  // label its placeholder in `codigo` holds.
  template <class F>
  void recorrer(const PartesCodigo& codigo, F&& f) const {
    recorrer_fines([&](uint32_t fin, uint32_t parte) { f(Referencia{fin, parte, Etiqueta{codigo.leer_u32(fin - 4)}}); });
  }
  // Calls f(field end, part) for each reference in order of creation.
  template <class F>
  void recorrer_fines(F&& f) const {
    uint32_t fin = 0, parte = 0;
    // Read once: f may write code bytes, which could alias any member.
    const auto* pasos = reinterpret_cast<const uint8_t*>(pasos_.datos());
    const size_t n = pasos_.size();
    for (size_t i = 0; i < n; ++i) {
      const uint8_t p = pasos[i];
      if (p == kSalto) {
        fin = leer32(pasos + i + 1);
        parte = leer32(pasos + i + 5);
        i += 8;
      } else {
        fin += 4 + (p & 63u);
        parte += 2 + (p >> 6);
      }
      f(fin, parte);
    }
  }

 private:
  // A step byte that none of one byte has: the end and the part follow,
  // four bytes each.
  static constexpr uint8_t kSalto = 0xFF;
  static constexpr size_t kBytesSalto = 9;

  // The one-byte step from the reference before (its end and part), or -1:
  // a field end 4 to 67 bytes and a part 2 to 5 parts further on. (Whether
  // both stay within 32 bits is checked where a series closes.)
  static int paso_de(uint64_t fin_antes, uint64_t parte_antes, size_t indice_parte, int64_t fin_campo) {
    const uint64_t paso_fin = static_cast<uint64_t>(fin_campo) - fin_antes - 4;
    // With paso_fin below 64, the part's step is below 4 exactly when the
    // whole is below 256.
    const uint64_t paso = paso_fin | (indice_parte - parte_antes - 2) << 6;
    if (paso_fin < 64 && paso < kSalto) return static_cast<int>(paso);
    return -1;
  }
  // Field ends and parts are read back as 32-bit numbers.
  static void exigir_32_bits(uint64_t fin, uint64_t parte) {
    if ((fin | parte) > UINT32_MAX) fatal();
  }

  // The record of a reference that takes more than a byte, at d: the bytes
  // written.
  [[gnu::noinline]] static size_t escribir_salto(char* d, int64_t fin_campo, size_t indice_parte) {
    if (fin_campo < 4) fatal();
    d[0] = static_cast<char>(kSalto);
    const uint32_t v[] = {static_cast<uint32_t>(fin_campo), static_cast<uint32_t>(indice_parte)};
    std::memcpy(d + 1, v, 8);
    return kBytesSalto;
  }
  static uint32_t leer32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  TiraBytes pasos_;
  uint64_t fin_ = 0, parte_ = 0;  // of the last reference
};

}  // namespace zovezodid
