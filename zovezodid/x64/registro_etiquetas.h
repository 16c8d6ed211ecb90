#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/orden_etiquetas.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// A label of a code buffer by number. The label of instruction n ("ip:" n)
// is n; every other label gets the next number above the instruction range
// when it is first named (defined, planted or referred to).
struct Etiqueta {
  uint32_t id;
  bool operator==(const Etiqueta&) const = default;
};

// The label families of the translation loop and its templates, numbered
// alike in every buffer; a family first seen in a name gets the next number.
inline constexpr std::pair<std::string_view, std::string_view> kFamiliasFijas[] = {
    {"ip:", ""},           {"fn:", ""},          {"dato:", ""},          {"div:", ":normal"},
    {"div:", ":fin"},      {"suma:", ":cadena"}, {"suma:", ":fin"},      {"cmp:", ":mismo"},
    {"cmp:", ":escalar"},  {"cmp:", ":flags"},   {"cmp:", ":resultado"}, {"real:bin:", ":otro"},
    {"real:bin:", ":fin"}, {"real:cmp:", ":otro"}, {"real:cmp:", ":fin"}, {"real:neg:", ":otro"},
    {"real:neg:", ":fin"},
};

// A family of numbered labels: prefix + decimal number + suffix.
struct FamiliaEtiquetas {
  uint32_t indice;
};

// The fixed family of that prefix and suffix (a compile-time error if none).
consteval FamiliaEtiquetas familia_fija(std::string_view prefijo, std::string_view sufijo = {}) {
  for (uint32_t f = 0; f < std::size(kFamiliasFijas); ++f) {
    if (kFamiliasFijas[f].first == prefijo && kFamiliasFijas[f].second == sufijo) return FamiliaEtiquetas{f};
  }
  throw "familia de etiquetas desconocida";
}

// Names that templates refer to throughout (the fatal exit, runtime
// routines): the register keeps each one's label once it is first named.
inline constexpr std::string_view kNombresFijos[] = {"fatal", "xg_gc", "xh_concat", "xreal_bin", "xreal_cmp",
                                                     "xreal_neg", "cmpstr"};

struct NombreFijo {
  uint32_t indice;
};

// The fixed name of that text (a compile-time error if none).
consteval NombreFijo nombre_fijo(std::string_view nombre) {
  for (uint32_t k = 0; k < std::size(kNombresFijos); ++k) {
    if (kNombresFijos[k] == nombre) return NombreFijo{k};
  }
  throw "nombre fijo desconocido";
}

// The labels of one buffer by number, with their values. A label is one of:
// - a numbered label: a family (a prefix ending in ':' and a suffix that is
//   empty or begins with ':') and a decimal number below kMaximoIp, such as
//   "cmp:" 7 ":flags", "fn:" 3 or "dato:" 0; family f (in order of first
//   use) and number n make the label f * kMaximoIp + n, so that family 0,
//   "ip:", gives instruction n the label n; its text is made only when
//   asked for;
// - any other name, kept as text, numbered from kPrimerNombre on.
// A name given as text is read the same way, so "ip:7" and the instruction
// label 7, or "div:3:fin" and the family ("div:", ":fin") with 3, are the
// same label.
class RegistroEtiquetas {
 public:
  static constexpr uint32_t kMaximoIp = uint32_t{1} << 21;
  static constexpr uint32_t kPrimerNombre = uint32_t{1} << 31;
  static constexpr uint32_t kNinguno = UINT32_MAX;

  RegistroEtiquetas() {
    for (const auto& [prefijo, sufijo] : kFamiliasFijas)
      familias_.push_back(Familia{std::string(prefijo), std::string(sufijo), {}, 0, {}});
    std::fill(std::begin(fijos_), std::end(fijos_), kNinguno);
  }

  // Room for n instruction labels and about `otras` named ones.
  void reserve(size_t n, size_t otras) {
    ip_.reserve(n);
    entradas_.reserve(otras);
    orden_.reserve(n + 2 * otras);
    reserva_pares_ = n;
  }

  static Etiqueta instruccion(uint32_t n) { return Etiqueta{n}; }

  Etiqueta numerada(std::string_view prefijo, uint32_t numero, std::string_view sufijo = {}) {
    if (numero >= kMaximoIp) return Etiqueta{entrada(std::string(prefijo) + std::to_string(numero) + std::string(sufijo))};
    return Etiqueta{familia(prefijo, sufijo) * kMaximoIp + numero};
  }
  Etiqueta numerada(FamiliaEtiquetas f, uint32_t numero) {
    if (numero >= kMaximoIp) return numerada_como_nombre(f, numero);
    return Etiqueta{f.indice * kMaximoIp + numero};
  }

  // The label of a name given as text.
  Etiqueta nombrada(std::string_view nombre) {
    Recuerdo& m = recuerdos_[(reinterpret_cast<uintptr_t>(nombre.data()) >> 3 ^ nombre.size()) % kRecuerdos];
    if (m.datos == nombre.data() && m.largo == nombre.size() && m.id != kNinguno &&
        textos_iguales(texto_plano(entradas_[m.id - kPrimerNombre]), nombre))
      return Etiqueta{m.id};
    const Etiqueta e = leer_nombre(nombre);
    if (e.id >= kPrimerNombre) m = Recuerdo{nombre.data(), nombre.size(), e.id};
    return e;
  }

  // The label of a fixed name, as nombrada gives it.
  [[gnu::always_inline]] Etiqueta fija(NombreFijo n) {
    const uint32_t id = fijos_[n.indice];
    return id != kNinguno ? Etiqueta{id} : nombrar_fija(n);
  }

  // Defines the label with the value; false when it has one already.
  bool definir(Etiqueta e, int64_t valor) { return definir_pronto(e, valor) || definir_otra(e, valor); }
  // definir for the usual labels with a 32-bit value: an instruction label
  // within the room made, or the next number of another family within its
  // room. False (nothing done) for any other label and for a duplicate:
  // definir then decides.
  [[gnu::always_inline]] bool definir_pronto(Etiqueta e, int64_t valor) {
    if (e.id >= kMaximoIp) return definir_en_familia(e, valor);
    if (e.id < ip_.size() && cabe_en_casilla(valor)) {
      int32_t& casilla = ip_[e.id];
      if (casilla != kSinValor) return false;
      casilla = static_cast<int32_t>(valor);
      orden_.agregar_ip(e.id);
      return true;
    }
    return false;
  }
  // Sets the value, defining the label if it has none.
  void plantar(Etiqueta e, int64_t valor) {
    if (definir(e, valor)) return;
    if (e.id < kPrimerNombre) {
      guardar(e.id, *casilla_numerada(e), valor);
    } else {
      entradas_[e.id - kPrimerNombre].valor = valor;
    }
  }

  // The value, if the label has one. A family's labels are searched from
  // the one found last on, so that labels read in about the order they were
  // defined (as the fixups and the maps read them) are found at once.
  std::optional<int64_t> valor(Etiqueta e) {
    int64_t v;
    if (!leer_valor(e, v)) return std::nullopt;
    return v;
  }
  // valor as a flag and the value in v, without a call for the usual labels.
  bool leer_valor(Etiqueta e, int64_t& v);

  // Reads values while the register gets no new label (below).
  class Lector;

  // Calls f(label number) for the labels with a value, in the order they got it.
  template <class F>
  void recorrer_definidas(F&& f) const {
    std::vector<size_t> siguientes(familias_.size(), 0);
    orden_.recorrer(f, [&](uint32_t familia) { return familias_[familia].pares[siguientes[familia]++].numero; });
  }

  // The text of a label.
  std::string texto(Etiqueta e) const;

 private:
  [[gnu::noinline]] Etiqueta nombrar_fija(NombreFijo n) {
    fijos_[n.indice] = nombrada(kNombresFijos[n.indice]).id;
    return Etiqueta{fijos_[n.indice]};
  }

  // A number beyond the family's range: the label is kept as a name.
  [[gnu::noinline]] Etiqueta numerada_como_nombre(FamiliaEtiquetas f, uint32_t numero) {
    const Familia& x = familias_[f.indice];
    return Etiqueta{entrada(x.prefijo + std::to_string(numero) + x.sufijo)};
  }

  // definir_pronto for a family other than "ip:": its next number, within
  // its room.
  [[gnu::always_inline]] bool definir_en_familia(Etiqueta e, int64_t valor) {
    const uint32_t familia = e.id / kMaximoIp;
    if (familia - 1 >= kFamiliasDeUnByte - 1 || !cabe_en_casilla(valor)) return false;
    Familia& f = familias_[familia];
    const uint32_t n = e.id % kMaximoIp;
    if (f.pares.size() == f.pares.capacity() || (!f.pares.empty() && n <= f.pares.back().numero)) return false;
    f.pares.push_back(Par{n, static_cast<int32_t>(valor)});
    orden_.agregar_siguiente(familia);
    return true;
  }

  [[gnu::noinline]] bool definir_otra(Etiqueta e, int64_t valor) {
    if (e.id < kPrimerNombre) {
      Familia& f = familias_[e.id / kMaximoIp];
      const uint32_t n = e.id % kMaximoIp;
      if (e.id < kMaximoIp) {
        if (n >= ip_.size()) crecer(ip_, n + 1);
        if (ip_[n] != kSinValor) return false;
        guardar(e.id, ip_[n], valor);
        orden_.agregar_ip(e.id);
        return true;
      }
      const uint32_t familia = e.id / kMaximoIp;
      if (f.pares.empty() || n > f.pares.back().numero) {
        if (f.pares.capacity() == 0) f.pares.reserve(reserva_pares_);
        f.pares.push_back(Par{n, 0});
        guardar(e.id, f.pares.back().valor, valor);
        if (familia < kFamiliasDeUnByte) {
          orden_.agregar_siguiente(familia);
        } else {
          orden_.agregar_numero(e.id);
        }
        return true;
      }
      // Below a number the family has: among the others, in order.
      if (buscar(f.pares, n) != nullptr) return false;
      auto i = std::lower_bound(f.fuera.begin(), f.fuera.end(), n, [](const Par& p, uint32_t x) { return p.numero < x; });
      if (i != f.fuera.end() && i->numero == n) return false;
      guardar(e.id, f.fuera.insert(i, Par{n, 0})->valor, valor);
    } else {
      Entrada& x = entradas_[e.id - kPrimerNombre];
      if (x.definida) return false;
      x.valor = valor;
      x.definida = true;
    }
    orden_.agregar_numero(e.id);
    return true;
  }

  static constexpr uint32_t kFamiliasDeUnByte = OrdenEtiquetas<kMaximoIp, kPrimerNombre>::kFamiliasDeUnByte;
  static constexpr size_t kRecuerdos = 64;
  static constexpr size_t kMaximoFamilias = kPrimerNombre / kMaximoIp;

  // A numbered label's slot holds its value; kGrande for a value kept in
  // grandes_ (a planted symbol beyond 32 bits, or one of the two marks), and
  // an instruction label without a value holds kSinValor.
  static constexpr int32_t kGrande = INT32_MIN;
  static constexpr int32_t kSinValor = INT32_MIN + 1;
  static bool cabe_en_casilla(int64_t valor) { return valor > kSinValor && valor <= INT32_MAX; }

  // A numbered label of a family other than "ip:" with its value.
  struct Par {
    uint32_t numero;
    int32_t valor;
  };
  // A family: its texts and, but for "ip:", its labels. These are a few
  // spread over the instructions: their numbers with a value, in the order
  // they were appended, each above the ones before (found from the last one
  // found on, as the fixups read them); a label defined below a number the
  // family had is kept apart, in order.
  struct Familia {
    std::string prefijo, sufijo;
    std::vector<Par, AsignadorBloques<Par>> pares;
    size_t cursor = 0;  // where the last search ended
    std::vector<Par> fuera;
  };
  // "ip:" has a label for nearly every number: its slots by number.
  using ValoresIp = std::vector<int32_t, AsignadorBloques<int32_t>>;
  // Where a name's text begins in nombres_, its length and its value.
  struct Entrada {
    int64_t valor;
    uint32_t inicio;
    uint16_t largo;
    bool definida;
  };
  struct Recuerdo {
    const char* datos = nullptr;
    size_t largo = 0;
    uint32_t id = kNinguno;
  };

  void guardar(uint32_t id, int32_t& casilla, int64_t valor) {
    if (cabe_en_casilla(valor)) {
      casilla = static_cast<int32_t>(valor);
    } else {
      casilla = kGrande;
      grandes_[id] = valor;
    }
  }

  // The value's slot of a numbered label, or null when it has none.
  int32_t* casilla_numerada(Etiqueta e) {
    const uint32_t n = e.id % kMaximoIp;
    if (e.id < kMaximoIp) {
      if (n >= ip_.size() || ip_[n] == kSinValor) return nullptr;
      return &ip_[n];
    }
    return par(familias_[e.id / kMaximoIp], n);
  }
  // The slot of number n among the family's pairs, or null.
  [[gnu::always_inline]] static int32_t* par(Familia& f, uint32_t n) {
    const size_t c = f.cursor, tam = f.pares.size();
    if (c < tam && f.pares[c].numero == n) return &f.pares[c].valor;
    if (c + 1 < tam && f.pares[c + 1].numero == n) return &f.pares[f.cursor = c + 1].valor;
    return buscar_par(f, n);
  }
  // The slot of number n in the family's pairs by search, or null.
  [[gnu::noinline]] static int32_t* buscar_par(Familia& f, uint32_t n) {
    if (Par* p = buscar(f.pares, n)) {
      f.cursor = static_cast<size_t>(p - f.pares.data());
      return &p->valor;
    }
    Par* p = buscar(f.fuera, n);
    return p == nullptr ? nullptr : &p->valor;
  }
  template <class V>
  static Par* buscar(V& pares, uint32_t n) {
    auto i = std::lower_bound(pares.begin(), pares.end(), n, [](const Par& p, uint32_t x) { return p.numero < x; });
    return i == pares.end() || i->numero != n ? nullptr : &*i;
  }

  // Grows within the room reserved before doubling past it; the new slots
  // hold no value.
  static void crecer(ValoresIp& ip, size_t n) {
    const size_t cabe = ip.capacity();
    const size_t tam = std::max(n, n <= cabe ? std::min(2 * ip.size(), cabe) : 2 * ip.size());
    ip.resize(tam, kSinValor);
  }

  std::string_view texto_plano(const Entrada& x) const {
    return std::string_view(nombres_.bytes().data() + x.inicio, x.largo);
  }

  Etiqueta leer_nombre(std::string_view nombre);
  uint32_t familia(std::string_view prefijo, std::string_view sufijo);
  uint32_t entrada(std::string_view nombre);

  static uint8_t control(uint32_t h) { return static_cast<uint8_t>(0x80 | (h >> 25)); }
  // The slot of the name, or the empty slot where it would go.
  size_t casilla(std::string_view nombre, uint32_t h) const {
    const size_t mascara = controles_.size() - 1;
    const uint8_t c = control(h);
    for (size_t k = h & mascara;; k = (k + 1) & mascara) {
      const uint8_t x = controles_[k];
      if (x == 0 || (x == c && textos_iguales(texto_plano(entradas_[numeros_[k]]), nombre))) return k;
    }
  }
  void redistribuir(size_t tam);

  ValoresIp ip_;
  std::vector<Familia> familias_;
  std::vector<Entrada> entradas_;
  TiraBytes nombres_;
  std::vector<uint8_t> controles_;
  std::vector<uint32_t> numeros_;
  OrdenEtiquetas<kMaximoIp, kPrimerNombre> orden_;
  size_t reserva_pares_ = 0;  // room for a family's first pairs: one per instruction
  std::unordered_map<uint32_t, int64_t> grandes_;
  Recuerdo recuerdos_[kRecuerdos];
  uint32_t fijos_[std::size(kNombresFijos)];  // label of each fixed name, kNinguno until named

 public:
  // Reads values while the register gets no new label, from the tables as
  // they stand when it is made: for a walk over many references, which
  // keeps them in registers whatever else it writes.
  class Lector {
   public:
    explicit Lector(RegistroEtiquetas& r)
        : r_(r), ip_(r.ip_.data()), n_ip_(r.ip_.size()),
          familias_(r.familias_.data()), entradas_(r.entradas_.data()) {}

    // valor as a flag and the value in v.
    [[gnu::always_inline]] bool leer(Etiqueta e, int64_t& v) {
      const int32_t* c;
      if (e.id >= kPrimerNombre) {
        const Entrada& x = entradas_[e.id - kPrimerNombre];
        v = x.valor;
        return x.definida;
      } else if (e.id < kMaximoIp) {
        if (e.id >= n_ip_ || ip_[e.id] == kSinValor) return false;
        c = &ip_[e.id];
      } else {
        c = par(familias_[e.id / kMaximoIp], e.id % kMaximoIp);
        if (c == nullptr) return false;
      }
      v = *c;
      if (*c == kGrande) v = r_.grandes_.at(e.id);
      return true;
    }

   private:
    RegistroEtiquetas& r_;
    const int32_t* ip_;
    size_t n_ip_;
    Familia* familias_;
    const Entrada* entradas_;
  };
};

inline bool RegistroEtiquetas::leer_valor(Etiqueta e, int64_t& v) { return Lector(*this).leer(e, v); }

}  // namespace zovezodid
