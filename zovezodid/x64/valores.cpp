#include "zovezodid/x64/valores.h"

#include <algorithm>

#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

std::string registro_literal(std::string_view texto) {
  std::string r = bytes_le64(static_cast<int64_t>(texto.size()));
  r += texto;
  r += '\n';
  return r;
}

void x64_push_constante(BufferCodigo& buffer, int64_t tipo, int64_t carga) {
  // mov rax,carga; mov edx,tipo; push rdx; push rax
  char b[17] = {'\x48', '\xB8'};
  escribir_le64(b + 2, carga);
  b[10] = '\xBA';
  escribir_le32(b + 11, tipo);
  b[15] = '\x52';
  b[16] = '\x50';
  x64_emitir(buffer, std::string_view(b, sizeof b));
}

void x64_push_cadena(BufferCodigo& buffer, std::string_view texto) {
  x64_lea_rax(buffer, x64_dato(buffer, registro_literal(texto)));
  static constexpr auto kCadenaResultado = x64_bytes_push_tag(valores::kCadena);
  x64_emitir(buffer, kCadenaResultado);
}

namespace {

// prefijo op modrm disp32: one access to a value's word at a displacement.
char* acceso(char* p, char prefijo, char op, char modrm, int64_t desp) {
  p[0] = prefijo;
  p[1] = op;
  p[2] = modrm;
  escribir_le32(p + 3, desp);
  return p + 7;
}

}  // namespace

void x64_variable(BufferCodigo& buffer, int64_t opcode, int64_t k) {
  const bool local = opcode == kCargarLocal || opcode == kGuardarLocal;
  const int64_t d = local ? -16 * (k + 1) : 16 * k;
  const char prefijo = local ? '\x48' : '\x49';
  const char modrm_rax = local ? '\x85' : '\x87';
  const char modrm_rdx = local ? '\x95' : '\x97';
  char b[23];
  char* p = b;
  if (opcode == kCargarLocal || opcode == kCargarGlobal) {
    p = acceso(p, prefijo, '\x8B', modrm_rax, d);
    p = acceso(p, prefijo, '\x8B', modrm_rdx, d + 8);
    x64_emitir(buffer, std::string_view(b, static_cast<size_t>(p - b)));
    x64_push_valor(buffer);
  } else {
    constexpr std::string_view kCima("\x48\x8B\x04\x24\x48\x8B\x54\x24\x08");  // mov rax,[rsp]; mov rdx,[rsp+8]
    p = std::copy(kCima.begin(), kCima.end(), p);
    p = acceso(p, prefijo, '\x89', modrm_rax, d);
    p = acceso(p, prefijo, '\x89', modrm_rdx, d + 8);
    x64_emitir(buffer, std::string_view(b, static_cast<size_t>(p - b)));
  }
}

}  // namespace zovezodid
