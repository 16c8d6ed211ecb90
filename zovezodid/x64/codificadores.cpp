#include "zovezodid/x64/codificadores.h"

#include <string>

namespace zovezodid {

void x64_jmp(BufferCodigo& buffer, Etiqueta etiqueta) { x64_rel32(buffer, "\xE9", etiqueta); }
void x64_jmp(BufferCodigo& buffer, std::string_view etiqueta) { x64_jmp(buffer, etiqueta_nombrada(buffer, etiqueta)); }

void x64_call(BufferCodigo& buffer, Etiqueta etiqueta) { x64_rel32(buffer, "\xE8", etiqueta); }
void x64_call(BufferCodigo& buffer, std::string_view etiqueta) { x64_call(buffer, etiqueta_nombrada(buffer, etiqueta)); }

void x64_jcc(BufferCodigo& buffer, int64_t cc, Etiqueta etiqueta) {
  if (cc < 0 || cc > 15) fallar_backend("condicion invalida");
  const char opcode[] = {'\x0F', static_cast<char>(0x80 + cc)};
  x64_rel32(buffer, std::string_view(opcode, 2), etiqueta);
}
void x64_jcc(BufferCodigo& buffer, int64_t cc, std::string_view etiqueta) {
  if (cc < 0 || cc > 15) fallar_backend("condicion invalida");
  x64_jcc(buffer, cc, etiqueta_nombrada(buffer, etiqueta));
}

void x64_lea_rax(BufferCodigo& buffer, std::string_view etiqueta) {
  x64_rel32(buffer, "\x48\x8D\x05", etiqueta);
}

void x64_llamar_iat_etiqueta(BufferCodigo& buffer, std::string_view etiqueta) {
  x64_rel32(buffer, "\xFF\x15", etiqueta);
}

void x64_mov_rax(BufferCodigo& buffer, int64_t valor) {
  char b[10] = {'\x48', '\xB8'};
  escribir_le64(b + 2, valor);
  x64_emitir(buffer, std::string_view(b, sizeof b));
}

void x64_mov_edx(BufferCodigo& buffer, int64_t valor) {
  char b[5] = {'\xBA'};
  escribir_le32(b + 1, valor);
  x64_emitir(buffer, std::string_view(b, sizeof b));
}

void x64_push_valor(BufferCodigo& buffer) { x64_emitir(buffer, "\x52\x50"); }

void x64_pop_valor(BufferCodigo& buffer) { x64_emitir(buffer, "\x58\x5A"); }

void x64_pop_par(BufferCodigo& buffer) {
  x64_pop_valor(buffer);
  x64_emitir(buffer, "\x59\x41\x58");
}

}  // namespace zovezodid
