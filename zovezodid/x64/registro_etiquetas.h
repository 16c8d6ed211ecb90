#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// A label of a code buffer by number. The label of instruction n ("ip:" n)
// is n; every other label gets the next number above the instruction range
// when it is first named (defined, planted or referred to).
struct Etiqueta {
  uint32_t id;
  bool operator==(const Etiqueta&) const = default;
};

// The labels of one buffer by number, with their values. A label is one of:
// - an instruction label: number n below kMaximoIp;
// - a numbered label: a family (a prefix ending in ':' and a suffix that is
//   empty or begins with ':') and a decimal number, "cmp:" 7 ":flags",
//   "fn:" 3, "dato:" 0; found by family and number, its text made only when
//   asked for;
// - any other name, kept as text.
// A name given as text is read the same way, so "ip:7" and the instruction
// label 7, or "div:3:fin" and the family ("div:", ":fin") with 3, are the
// same label.
class RegistroEtiquetas {
 public:
  static constexpr uint32_t kMaximoIp = uint32_t{1} << 21;
  static constexpr uint32_t kNinguno = UINT32_MAX;

  // Room for n instruction labels and about `otras` other labels.
  void reserve(size_t n, size_t otras) {
    if (n > ip_.size()) crecer_ip(n);
    entradas_.reserve(otras);
    const size_t tam = tamano_para(otras);
    if (tam > controles_.size()) redistribuir(tam);
  }

  static Etiqueta instruccion(uint32_t n) { return Etiqueta{n}; }

  Etiqueta numerada(std::string_view prefijo, uint32_t numero, std::string_view sufijo = {}) {
    if (sufijo.empty() && prefijo == "ip:" && numero < kMaximoIp) return Etiqueta{numero};
    return Etiqueta{entrada_numerada(familia(prefijo, sufijo), numero)};
  }

  // The label of a name given as text.
  Etiqueta nombrada(std::string_view nombre) {
    Recuerdo& m = recuerdos_[(reinterpret_cast<uintptr_t>(nombre.data()) >> 3 ^ nombre.size()) % kRecuerdos];
    if (m.datos == nombre.data() && m.largo == nombre.size() && m.id != kNinguno && texto_plano_igual(m.id, nombre))
      return Etiqueta{m.id};
    const Etiqueta e = leer_nombre(nombre);
    if (e.id >= kMaximoIp && entradas_[e.id - kMaximoIp].familia == kPlano)
      m = Recuerdo{nombre.data(), nombre.size(), e.id};
    return e;
  }

  // The label of a name if it was ever named, else kNinguno; enters nothing.
  uint32_t buscar(std::string_view nombre) const;

  // Defines the label with the value; false when it has one already.
  bool definir(Etiqueta e, int64_t valor) {
    if (e.id < kMaximoIp) {
      if (e.id >= ip_.size()) crecer_ip(e.id + 1);
      ValorIp& v = ip_[e.id];
      if (v.definida) return false;
      v = ValorIp{valor, true};
    } else {
      Entrada& x = entradas_[e.id - kMaximoIp];
      if (x.definida) return false;
      x.valor = valor;
      x.definida = true;
    }
    orden_.push_back(e.id);
    return true;
  }
  // Sets the value, defining the label if it has none.
  void plantar(Etiqueta e, int64_t valor) {
    if (!definir(e, valor)) valor_de(e.id) = valor;
  }

  // The value, or null when the label has none.
  const int64_t* valor(Etiqueta e) const {
    if (e.id < kMaximoIp) return e.id < ip_.size() && ip_[e.id].definida ? &ip_[e.id].valor : nullptr;
    const Entrada& x = entradas_[e.id - kMaximoIp];
    return x.definida ? &x.valor : nullptr;
  }

  // The labels with a value, in the order they got it.
  const std::vector<uint32_t>& definidas() const { return orden_; }

  // The text of a label.
  std::string texto(Etiqueta e) const;

 private:
  static constexpr uint8_t kPlano = 0xFF;
  static constexpr size_t kRecuerdos = 64;

  struct ValorIp {
    int64_t valor;
    bool definida;
  };
  // A numbered label keeps its number in `dato`, a plain name where its text
  // begins in nombres_ and its length in `largo`.
  struct Entrada {
    int64_t valor;
    uint32_t dato;
    uint16_t largo;
    uint8_t familia;  // kPlano for a plain name
    bool definida;
  };
  struct Familia {
    std::string prefijo, sufijo;
  };
  struct Recuerdo {
    const char* datos = nullptr;
    size_t largo = 0;
    uint32_t id = kNinguno;
  };

  int64_t& valor_de(uint32_t id) { return id < kMaximoIp ? ip_[id].valor : entradas_[id - kMaximoIp].valor; }

  void crecer_ip(size_t n) { ip_.resize(std::max(n, 2 * ip_.size()), ValorIp{0, false}); }

  std::string_view texto_plano(const Entrada& x) const {
    return std::string_view(nombres_.bytes().data() + x.dato, x.largo);
  }
  bool texto_plano_igual(uint32_t id, std::string_view nombre) const {
    return textos_iguales(texto_plano(entradas_[id - kMaximoIp]), nombre);
  }

  Etiqueta leer_nombre(std::string_view nombre);
  uint8_t familia(std::string_view prefijo, std::string_view sufijo);
  uint32_t entrada_numerada(uint8_t f, uint32_t numero);
  uint32_t entrada_plana(std::string_view nombre);

  static uint32_t hash_numerada(uint8_t f, uint32_t numero) {
    return static_cast<uint32_t>(detalle_mapa::mezclar(uint64_t{f} << 32 | numero, 0x9E3779B97F4A7C15ull));
  }
  static uint8_t control(uint32_t h) { return static_cast<uint8_t>(0x80 | (h >> 25)); }
  // Slots for n labels, at most four fifths full.
  static size_t tamano_para(size_t n) {
    size_t tam = 1024;
    while (5 * n > 4 * tam) tam *= 2;
    return tam;
  }
  uint32_t hash_de(const Entrada& x) const {
    return x.familia == kPlano ? hash_texto(texto_plano(x)) : hash_numerada(x.familia, x.dato);
  }
  // The slot that holds the label `igual` accepts, or the empty slot where it
  // would go.
  template <class Igual>
  size_t casilla(uint32_t h, Igual igual) const {
    const size_t mascara = controles_.size() - 1;
    const uint8_t c = control(h);
    for (size_t k = h & mascara;; k = (k + 1) & mascara) {
      const uint8_t x = controles_[k];
      if (x == 0 || (x == c && igual(entradas_[numeros_[k]]))) return k;
    }
  }
  uint32_t anotar(size_t c, uint32_t h, Entrada x) {
    if (5 * (entradas_.size() + 1) > 4 * controles_.size()) {
      redistribuir(tamano_para(entradas_.size() + 1));
      const size_t mascara = controles_.size() - 1;
      c = h & mascara;
      while (controles_[c] != 0) c = (c + 1) & mascara;
    }
    const auto i = static_cast<uint32_t>(entradas_.size());
    entradas_.push_back(x);
    controles_[c] = control(h);
    numeros_[c] = i;
    return kMaximoIp + i;
  }
  void redistribuir(size_t tam);

  std::vector<ValorIp> ip_;
  std::vector<Entrada, AsignadorBloques<Entrada>> entradas_;
  TiraBytes nombres_;
  std::vector<Familia> familias_;
  std::vector<uint8_t> controles_;
  std::vector<uint32_t> numeros_;
  std::vector<uint32_t> orden_;
  Recuerdo recuerdos_[kRecuerdos];
};

}  // namespace zovezodid
