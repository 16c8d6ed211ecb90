#include "zovezodid/x64/valores.h"

#include "zovezodid/x64/codificadores.h"

namespace zovezodid {

namespace {

constexpr int64_t kLoadLocal = 6;
constexpr int64_t kStoreLocal = 7;
constexpr int64_t kLoadGlobal = 8;

}  // namespace

std::string registro_literal(std::string_view texto) {
  std::string r = bytes_le64(static_cast<int64_t>(texto.size()));
  r += texto;
  r += '\n';
  return r;
}

void x64_push_constante(BufferCodigo& buffer, int64_t tipo, int64_t carga) {
  x64_emitir(buffer, "\x48\xB8" + bytes_le64(carga) + "\xBA" + bytes_le32(tipo) + "\x52\x50");
}

void x64_push_cadena(BufferCodigo& buffer, std::string_view texto) {
  x64_lea_rax(buffer, x64_dato(buffer, registro_literal(texto)));
  x64_emitir(buffer, std::string("\xBA\x03\x00\x00\x00\x52\x50", 7));
}

void x64_variable(BufferCodigo& buffer, int64_t opcode, int64_t k) {
  const bool local = opcode == kLoadLocal || opcode == kStoreLocal;
  const int64_t d = local ? -16 * (k + 1) : 16 * k;
  const char prefijo = local ? '\x48' : '\x49';
  const char modrm_rax = local ? '\x85' : '\x87';
  const char modrm_rdx = local ? '\x95' : '\x97';
  auto acceso = [&](char op, char modrm, int64_t desp) { return std::string{prefijo, op, modrm} + bytes_le32(desp); };
  if (opcode == kLoadLocal || opcode == kLoadGlobal) {
    x64_emitir(buffer, acceso('\x8B', modrm_rax, d) + acceso('\x8B', modrm_rdx, d + 8));
    x64_push_valor(buffer);
  } else {
    x64_emitir(buffer, "\x48\x8B\x04\x24\x48\x8B\x54\x24\x08" + acceso('\x89', modrm_rax, d) +
                           acceso('\x89', modrm_rdx, d + 8));
  }
}

}  // namespace zovezodid
