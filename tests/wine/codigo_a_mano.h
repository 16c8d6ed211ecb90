#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace wine {

// Machine code written byte by byte for small test programs. The code starts
// at RVA 0x1000 (the entry point of the images), which is what the
// rip-relative fields are computed from.
class CodigoAMano {
 public:
  static constexpr int64_t kRvaCodigo = 0x1000;

  // Appends the bytes as they stand.
  CodigoAMano& b(std::initializer_list<uint8_t> bytes) {
    for (uint8_t x : bytes) codigo_.push_back(static_cast<char>(x));
    return *this;
  }

  // Appends the disp32 of a rip-relative operand that addresses `rva`;
  // `resto` is the number of instruction bytes that follow the field (an
  // immediate), since rip is the address of the next instruction.
  CodigoAMano& rip(int64_t rva, int resto = 0) {
    return u32(rva - (kRvaCodigo + posicion() + 4 + resto));
  }

  // Appends a little-endian 32-bit immediate.
  CodigoAMano& u32(int64_t x) {
    for (int i = 0; i < 4; ++i) codigo_.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
    return *this;
  }

  // call [rip+slot]: an indirect call through an import slot.
  CodigoAMano& llamar(int64_t rva_slot) { return b({0xFF, 0x15}).rip(rva_slot); }

  // Appends a placeholder for a rel8 jump displacement; returns its position.
  int64_t hueco8() {
    codigo_.push_back('\0');
    return posicion() - 1;
  }
  // Points the rel8 placeholder at `destino` (a position in the code).
  void fijar8(int64_t hueco, int64_t destino) {
    codigo_[static_cast<size_t>(hueco)] = static_cast<char>(destino - (hueco + 1));
  }

  int64_t posicion() const { return static_cast<int64_t>(codigo_.size()); }
  const std::string& bytes() const { return codigo_; }

 private:
  std::string codigo_;
};

}  // namespace wine
