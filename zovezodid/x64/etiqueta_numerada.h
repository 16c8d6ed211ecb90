#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "zovezodid/fallo.h"

namespace zovezodid {

// A label name made of a prefix, a decimal number and a suffix, built in
// place: ("ip:", 12) is "ip:12", ("cmp:", 7, ":flags") is "cmp:7:flags".
class EtiquetaNumerada {
 public:
  EtiquetaNumerada(std::string_view prefijo, int64_t numero, std::string_view sufijo = {}) {
    // Prefixes and suffixes are short names of the templates.
    if (prefijo.size() + sufijo.size() > kCapacidad - 20) fatal();
    if (!prefijo.empty()) std::memcpy(texto_, prefijo.data(), prefijo.size());
    char* fin = std::to_chars(texto_ + prefijo.size(), texto_ + kCapacidad, numero).ptr;
    if (!sufijo.empty()) std::memcpy(fin, sufijo.data(), sufijo.size());
    largo_ = static_cast<size_t>(fin - texto_) + sufijo.size();
  }

  // The same number with another suffix.
  EtiquetaNumerada con(std::string_view sufijo) const { return EtiquetaNumerada(*this, sufijo); }

  std::string_view texto() const { return std::string_view(texto_, largo_); }
  operator std::string_view() const { return texto(); }

 private:
  static constexpr size_t kCapacidad = 64;

  EtiquetaNumerada(const EtiquetaNumerada& base, std::string_view sufijo) : EtiquetaNumerada(base) {
    if (largo_ + sufijo.size() > kCapacidad) fatal();
    if (!sufijo.empty()) std::memcpy(texto_ + largo_, sufijo.data(), sufijo.size());
    largo_ += sufijo.size();
  }

  char texto_[kCapacidad];
  size_t largo_;
};

}  // namespace zovezodid
