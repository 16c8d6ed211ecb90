/*
 * Holds encoded instructions in pendiente_ and appends them to the code buffer in order when
 * volcar runs. Global labels and the rel32 references to them wait as events tied to offsets in
 * the held bytes, while references to local labels not yet bound wait in refs_ until ligar fills
 * them in. Positions are computed from base_, so the buffer must not grow by other means while
 * anything is held; buffer() flushes first for that reason. By terminar, every referenced local
 * label must be bound.
 */
#include "zovezodid/x64/ensamblador.h"

#include <algorithm>
#include <string>

namespace zovezodid::x64 {

namespace {

// No two rows of the form table take the same operands.
constexpr bool formas_unicas() {
  for (size_t i = 0; i < num_formas; ++i) {
    for (size_t j = i + 1; j < num_formas; ++j) {
      if (formas[i].mn == formas[j].mn && formas[i].ops == formas[j].ops) return false;
    }
  }
  return true;
}
static_assert(formas_unicas());

// The byte of a short jump's displacement.
char rel8(int64_t d) {
  if (d < -128 || d > 127) fallar_backend("desplazamiento fuera de rango");
  return static_cast<char>(d);
}

}  // namespace

void Ensamblador::preparar() {
  // base_ may move only while nothing is held, since bound labels and field ends are already
  // computed from it.
  if (pendiente_.empty() && eventos_.empty()) base_ = buffer_.posicion;
}

int64_t Ensamblador::posicion() const {
  if (pendiente_.empty() && eventos_.empty()) return buffer_.posicion;
  return base_ + static_cast<int64_t>(pendiente_.size());
}

// Appends what is held, in order. A rel32 to a local label not yet bound
// becomes a part of its own, filled in when the label is bound.
void Ensamblador::volcar() {
  if (pendiente_.empty() && eventos_.empty()) return;
  if (buffer_.posicion != base_) fallar_backend("buffer modificado durante el ensamblado");
  std::vector<Pendiente*> campos;
  for (Pendiente& r : refs_) {
    // Already in the buffer from an earlier flush; its offset refers to bytes since cleared.
    if (r.volcado) continue;
    if (r.ancho != 4) fallar_backend("etiqueta local sin definir");
    campos.push_back(&r);
  }
  // ligar removes entries by swapping in the last one, so refs_ may be out of code order.
  std::sort(campos.begin(), campos.end(), [](const Pendiente* x, const Pendiente* y) { return x->offset < y->offset; });
  auto campo = campos.begin();
  size_t desde = 0;
  // Emits the pending fields that start before offset, each as a separate 4-byte part, with the
  // plain bytes ahead of it.
  auto hasta = [&](size_t offset) {
    for (; campo != campos.end() && (*campo)->offset < offset; ++campo) {
      const size_t o = (*campo)->offset;
      if (o > desde) x64_emitir(buffer_, std::string_view(pendiente_).substr(desde, o - desde));
      x64_emitir(buffer_, std::string_view(pendiente_).substr(o, 4));
      (*campo)->volcado = true;
      desde = o + 4;
    }
  };
  for (const Evento& e : eventos_) {
    hasta(e.offset);
    std::string_view tramo = std::string_view(pendiente_).substr(desde, e.offset - desde);
    if (e.es_etiqueta) {
      if (!tramo.empty()) x64_emitir(buffer_, tramo);
      x64_etiqueta(buffer_, e.etiqueta);
      desde = e.offset;
    } else {
      x64_rel32(buffer_, tramo, e.etiqueta);
      // Skips the 4 zero bytes that salto reserved, because x64_rel32 supplies the field.
      desde = e.offset + 4;
    }
  }
  hasta(pendiente_.size());
  if (desde < pendiente_.size()) x64_emitir(buffer_, std::string_view(pendiente_).substr(desde));
  pendiente_.clear();
  eventos_.clear();
}

void Ensamblador::terminar() {
  volcar();
  if (!refs_.empty()) fallar_backend("etiqueta local sin definir");
}

BufferCodigo& Ensamblador::buffer() {
  volcar();
  return buffer_;
}

void Ensamblador::etiqueta(Etiqueta e) {
  preparar();
  eventos_.push_back(Evento{pendiente_.size(), true, e});
}

Local Ensamblador::local() {
  locales_.push_back(-1);
  return Local{static_cast<uint32_t>(locales_.size() - 1)};
}

void Ensamblador::ligar(Local l) {
  if (l.id >= locales_.size()) fallar_backend("etiqueta local ajena");
  if (locales_[l.id] >= 0) fallar_backend("etiqueta local duplicada");
  preparar();
  const int64_t aqui = posicion();
  locales_[l.id] = aqui;
  for (size_t k = 0; k < refs_.size();) {
    const Pendiente& r = refs_[k];
    if (r.local != l.id) {
      ++k;
      continue;
    }
    if (r.volcado) {
      // The bytes have left pendiente_, so the field is reached through its position, which stays
      // valid across flushes.
      buffer_.partes.escribir_le32(r.fin - 4, aqui - r.fin);
    } else if (r.ancho == 1) {
      pendiente_[r.offset] = rel8(aqui - r.fin);
    } else {
      pendiente_.replace(r.offset, 4, bytes_le32(aqui - r.fin));
    }
    // The last entry takes this slot and k stays put, so it is examined next.
    refs_[k] = refs_.back();
    refs_.pop_back();
  }
}

void Ensamblador::bytes(std::string_view b) {
  preparar();
  pendiente_ += b;
}

// The rel32 field that ends a jump, a call or a rip-relative operand, or the
// rel8 of a short jump (ancho 1, to a local label only).
void Ensamblador::salto(const Operando& destino, uint8_t ancho) {
  if (destino.local < 0) {
    if (ancho != 4) fallar_backend("etiqueta local sin definir");
    const Etiqueta e = destino.numerada ? destino.numero : etiqueta_nombrada(buffer_, destino.etiqueta);
    eventos_.push_back(Evento{pendiente_.size(), false, e});
    pendiente_.append(4, '\0');
    return;
  }
  const auto id = static_cast<uint32_t>(destino.local);
  if (id >= locales_.size()) fallar_backend("etiqueta local ajena");
  // Displacements count from the end of the field: with a label at 100 and a 4-byte field starting
  // at 108, fin is 112 and the displacement is -12.
  const int64_t fin = posicion() + ancho;
  if (locales_[id] < 0) {
    refs_.push_back(Pendiente{fin, id, pendiente_.size(), false, ancho});
    pendiente_.append(ancho, '\0');
  } else if (ancho == 1) {
    pendiente_ += rel8(locales_[id] - fin);
  } else {
    pendiente_ += bytes_le32(locales_[id] - fin);
  }
}

void Ensamblador::elegir(const Candidatas& c, const Operando* ops, Cc cc) {
  const int k = elegir_forma(c, ops);
  // instr has already matched the operand kinds at compile time, so what fails here is a value
  // that fits no candidate.
  if (k < 0) fallar_backend("inmediato fuera de rango");
  codificar(formas[static_cast<size_t>(k)], ops, cc);
}

void Ensamblador::forma(size_t indice, const Operando* ops, Cc cc) {
  if (indice >= num_formas) fallar_backend("forma inexistente");
  const Forma& f = formas[indice];
  if (!admite_operandos(f, ops)) fallar_backend("inmediato fuera de rango");
  codificar(f, ops, cc);
}

// The bytes of the shared encoder; its rel32 field, if any, through salto.
void Ensamblador::codificar(const Forma& f, const Operando* ops, Cc cc) {
  preparar();
  const Codificada c = codificar_forma(f, ops, cc);
  if (c.rel < 0) {
    pendiente_.append(c.b.data(), c.n);
    return;
  }
  // The encoder's own field bytes are skipped, since salto appends n_rel bytes in their place.
  const auto rel = static_cast<size_t>(c.rel);
  pendiente_.append(c.b.data(), rel);
  salto(ops[c.operando_rel], c.n_rel);
  pendiente_.append(c.b.data() + rel + c.n_rel, c.n - rel - c.n_rel);
}

}  // namespace zovezodid::x64
