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

int32_t desplazamiento(int64_t d) {
  if (d < INT32_MIN || d > INT32_MAX) fallar_backend("desplazamiento fuera de rango");
  return static_cast<int32_t>(d);
}

bool es_registro(Tipo t) {
  return t == Tipo::reg8 || t == Tipo::reg16 || t == Tipo::reg32 || t == Tipo::reg64 ||
         t == Tipo::reg_cl || t == Tipo::xmm;
}

int bytes_inmediato(Tipo t) {
  switch (t) {
    case Tipo::imm8: return 1;
    case Tipo::imm16: return 2;
    case Tipo::imm32: return 4;
    case Tipo::imm64: return 8;
    default: return 0;
  }
}

// Width in bits of the operation: that of its first operand, 64 for push.
int ancho_operacion(const Forma& f) {
  switch (f.ops[0]) {
    case Tipo::reg8: case Tipo::mem8: return 8;
    case Tipo::reg16: case Tipo::mem16: return 16;
    case Tipo::reg32: case Tipo::mem32: return 32;
    default: return 64;
  }
}

// Whether an immediate of w bits gives the value v in an operation of s
// bits. Below 64 bits the value may be written unsigned (0xFFFFFFFF for a
// 32-bit -1); narrower immediates are sign extended.
bool cabe(const Forma& f, Tipo t, int64_t v) {
  const int w = 8 * bytes_inmediato(t);
  if (w == 64) return true;
  const int s = ancho_operacion(f);
  if (s < 64 && v >= (int64_t{1} << (s - 1)) && v < (int64_t{1} << s)) v -= int64_t{1} << s;
  return v >= -(int64_t{1} << (w - 1)) && v < (int64_t{1} << (w - 1));
}

int indice_inmediato(const Forma& f) {
  for (int k = 0; k < 3; ++k) {
    if (es_inmediato(f.ops[k])) return k;
  }
  return -1;
}

}  // namespace

bool admite_operandos(const Forma& f, const Operando* ops) {
  const int k = indice_inmediato(f);
  return k < 0 || cabe(f, f.ops[static_cast<size_t>(k)], ops[k].imm);
}

Dir dir_de(R64 base, int64_t disp) {
  Dir d;
  d.base = static_cast<int8_t>(base.n);
  d.disp = desplazamiento(disp);
  return d;
}

Dir operator+(R64 base, int64_t disp) { return dir_de(base, disp); }
Dir operator-(R64 base, int64_t disp) { return dir_de(base, -disp); }
Dir operator+(Dir d, int64_t disp) {
  d.disp = desplazamiento(int64_t{d.disp} + disp);
  return d;
}
Dir operator-(Dir d, int64_t disp) {
  d.disp = desplazamiento(int64_t{d.disp} - disp);
  return d;
}
Indice operator*(R64 reg, int escala) {
  if (escala != 1 && escala != 2 && escala != 4 && escala != 8) fallar_backend("escala invalida");
  if (reg.n == rsp.n) fallar_backend("rsp no puede ser indice");
  return Indice{reg, static_cast<uint8_t>(escala)};
}
Dir operator+(R64 base, Indice i) {
  Dir d = dir_de(base, 0);
  d.indice = static_cast<int8_t>(i.reg.n);
  d.escala = i.escala;
  return d;
}
Dir operator+(R64 base, R64 indice) { return base + indice * 1; }

void Ensamblador::preparar() {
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
    if (!r.volcado) campos.push_back(&r);
  }
  std::sort(campos.begin(), campos.end(), [](const Pendiente* x, const Pendiente* y) { return x->offset < y->offset; });
  auto campo = campos.begin();
  size_t desde = 0;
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
      buffer_.partes.escribir_le32(r.fin - 4, aqui - r.fin);
    } else {
      pendiente_.replace(r.offset, 4, bytes_le32(aqui - r.fin));
    }
    refs_[k] = refs_.back();
    refs_.pop_back();
  }
}

void Ensamblador::bytes(std::string_view b) {
  preparar();
  pendiente_ += b;
}

void Ensamblador::inmediato(int64_t v, int n) {
  if (n == 0) return;
  char b[8];
  escribir_le64(b, v);
  pendiente_.append(b, static_cast<size_t>(n));
}

// The rel32 field that ends a jump, a call or a rip-relative operand.
void Ensamblador::salto(const Operando& destino) {
  if (destino.local < 0) {
    const Etiqueta e = destino.numerada ? destino.numero : etiqueta_nombrada(buffer_, destino.etiqueta);
    eventos_.push_back(Evento{pendiente_.size(), false, e});
    pendiente_.append(4, '\0');
    return;
  }
  const auto id = static_cast<uint32_t>(destino.local);
  if (id >= locales_.size()) fallar_backend("etiqueta local ajena");
  const int64_t fin = posicion() + 4;
  if (locales_[id] >= 0) {
    pendiente_ += bytes_le32(locales_[id] - fin);
  } else {
    refs_.push_back(Pendiente{fin, id, pendiente_.size(), false});
    pendiente_.append(4, '\0');
  }
}

void Ensamblador::elegir(const Candidatas& c, const Operando* ops, Cc cc) {
  for (uint8_t k = 0; k < c.n; ++k) {
    const Forma& f = formas[static_cast<size_t>(c.indices[k])];
    if (admite_operandos(f, ops)) {
      codificar(f, ops, cc);
      return;
    }
  }
  fallar_backend("inmediato fuera de rango");
}

void Ensamblador::forma(size_t indice, const Operando* ops, Cc cc) {
  if (indice >= num_formas) fallar_backend("forma inexistente");
  const Forma& f = formas[indice];
  if (!admite_operandos(f, ops)) fallar_backend("inmediato fuera de rango");
  codificar(f, ops, cc);
}

void Ensamblador::codificar(const Forma& f, const Operando* ops, Cc cc) {
  preparar();
  const Operando* campo_reg = nullptr;  // register in the ModRM reg field
  const Operando* campo_rm = nullptr;   // register or memory in the ModRM rm field
  const Operando* en_opcode = nullptr;  // register added to the opcode
  const Operando* destino = nullptr;    // rel32 target
  int k_imm = indice_inmediato(f);
  switch (f.cod) {
    case Cod::mr: campo_rm = &ops[0]; campo_reg = &ops[1]; break;
    case Cod::rm: campo_reg = &ops[0]; campo_rm = &ops[1]; break;
    case Cod::m: campo_rm = &ops[0]; break;
    case Cod::o: en_opcode = &ops[0]; break;
    case Cod::d: destino = &ops[0]; break;
    case Cod::i: case Cod::zo: break;
  }
  int n_imm = k_imm >= 0 ? bytes_inmediato(f.ops[static_cast<size_t>(k_imm)]) : 0;
  int64_t imm = k_imm >= 0 ? ops[k_imm].imm : 0;

  uint8_t rex = f.w ? 0x48 : 0;
  auto marcar = [&rex](const Operando& o, uint8_t bit) {
    if (o.reg >= 8) rex |= static_cast<uint8_t>(0x40 | bit);
    // spl, bpl, sil and dil exist only with a REX prefix.
    if ((o.tipo == Tipo::reg8) && o.reg >= 4 && o.reg < 8) rex |= 0x40;
  };

  if (f.prefijo) pendiente_ += static_cast<char>(f.prefijo);

  if (f.acumulador && campo_rm && es_registro(campo_rm->tipo) && campo_rm->reg == 0) {
    if (rex) pendiente_ += static_cast<char>(rex);
    pendiente_ += static_cast<char>(f.acumulador);
    inmediato(imm, n_imm);
    return;
  }

  uint8_t ultimo = static_cast<uint8_t>(f.opcode[f.n_opcode - 1u] + (f.cc ? static_cast<uint8_t>(cc) : 0));
  if (f.uno && n_imm > 0 && imm == 1) {
    ultimo = f.uno;
    n_imm = 0;
  }
  if (en_opcode) {
    marcar(*en_opcode, 0x01);
    ultimo = static_cast<uint8_t>(ultimo + (en_opcode->reg & 7));
  }

  // ModRM, SIB and displacement.
  char modrm[6];
  size_t n_modrm = 0;
  bool rip = false;
  if (campo_rm) {
    const uint8_t r = campo_reg ? static_cast<uint8_t>(campo_reg->reg & 7) : static_cast<uint8_t>(f.digito);
    if (campo_reg) marcar(*campo_reg, 0x04);
    if (es_registro(campo_rm->tipo)) {
      marcar(*campo_rm, 0x01);
      modrm[n_modrm++] = static_cast<char>(0xC0 | (r << 3) | (campo_rm->reg & 7));
    } else if (campo_rm->rip) {
      rip = true;
      modrm[n_modrm++] = static_cast<char>((r << 3) | 5);
    } else {
      const Dir& d = campo_rm->dir;
      const uint8_t b = static_cast<uint8_t>(d.base);
      if (b >= 8) rex |= 0x41;
      if (d.indice >= 8) rex |= 0x42;
      uint8_t mod = 0;
      if (d.disp != 0 || (b & 7) == 5) mod = (d.disp >= -128 && d.disp <= 127) ? 1 : 2;
      const bool sib = d.indice >= 0 || (b & 7) == 4;
      modrm[n_modrm++] = static_cast<char>((mod << 6) | (r << 3) | (sib ? 4 : (b & 7)));
      if (sib) {
        const uint8_t s = d.escala == 8 ? 3 : d.escala == 4 ? 2 : d.escala == 2 ? 1 : 0;
        const uint8_t x = d.indice >= 0 ? static_cast<uint8_t>(d.indice & 7) : 4;
        modrm[n_modrm++] = static_cast<char>((s << 6) | (x << 3) | (b & 7));
      }
      if (mod == 1) modrm[n_modrm++] = static_cast<char>(d.disp & 0xFF);
      if (mod == 2) {
        escribir_le32(modrm + n_modrm, d.disp);
        n_modrm += 4;
      }
    }
  }

  // Prefix (above), REX, opcode, ModRM..., appended at once.
  char b[1 + 3 + sizeof modrm];
  size_t n = 0;
  if (rex) b[n++] = static_cast<char>(rex);
  for (uint8_t k = 0; k + 1u < f.n_opcode; ++k) b[n++] = static_cast<char>(f.opcode[k]);
  b[n++] = static_cast<char>(ultimo);
  for (size_t k = 0; k < n_modrm; ++k) b[n++] = modrm[k];
  pendiente_.append(b, n);
  if (rip) {
    Operando destino_rip;
    destino_rip.etiqueta = campo_rm->etiqueta;
    salto(destino_rip);
  }
  inmediato(imm, n_imm);
  if (destino) salto(*destino);
}

}  // namespace zovezodid::x64
