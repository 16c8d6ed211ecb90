#include "zovezodid/x64/convenciones.h"

#include <string>

#include "zovezodid/x64/codificadores.h"

namespace zovezodid {

using namespace std::string_literals;

namespace {

void prologo(BufferCodigo& buffer, void (*guarda)(BufferCodigo&), std::string_view limite_llamadas,
             int64_t parametros, int64_t locales, int64_t indice) {
  x64_etiqueta(buffer, etiqueta_numerada(buffer, familia_fija("fn:"), static_cast<uint32_t>(indice)));
  guarda(buffer);
  x64_rel32(buffer, "\x49\x81\xFD" + std::string(limite_llamadas) + "\x0F\x83", "fatal");
  std::string cuerpo = "\x49\xFF\xC5\x55\x48\x89\xE5";
  for (int64_t k = 0; k < locales; ++k) {
    if (k < parametros) {
      const int64_t d = 16 + 16 * (parametros - 1 - k);
      cuerpo += "\xFF\xB5" + bytes_le32(d + 8);
      cuerpo += "\xFF\xB5" + bytes_le32(d);
    } else {
      cuerpo += "\x6A\x00\x6A\x00"s;
    }
  }
  x64_emitir(buffer, cuerpo);
}

const std::string_view kLimite1024("\x00\x04\x00\x00", 4);
const std::string_view kLimite128("\x80\x00\x00\x00", 4);

}  // namespace

void arranque_windows(BufferCodigo& buffer, int64_t globales) {
  arranque_windows_reserva(buffer, globales, 0x300000);
}

void arranque_windows_reserva(BufferCodigo& buffer, int64_t globales, int64_t reserva) {
  x64_rel32(buffer, "\x4C\x8D\x35", "gc_meta");
  x64_rel32(buffer,
            "\x48\x8D\x84\x24" + bytes_le32(-reserva) +  // lea rax,[rsp-reserva]
                "\x49\x89\x46\xC8"                       // mov [r14-0x38],rax
                "\x49\x89\x66\xF0"                       // mov [r14-0x10],rsp
                "\x45\x31\xED"                           // xor r13d,r13d
                "\x4C\x8D\x25"s,                          // lea r12,[rip+arena_inicio]
            "arena_inicio");
  x64_rel32(buffer,
            "\x4D\x89\x66\xE8"  // mov [r14-0x18],r12
            "\x48\x8D\x05",     // lea rax,[rip+arena_fin]
            "arena_fin");
  std::string resto = "\x49\x89\x46\xF8";  // mov [r14-0x08],rax
  for (int64_t g = 0; g < globales; ++g) resto += "\x6A\x00\x6A\x00"s;
  resto += "\x49\x89\xE7\xE8";  // mov r15,rsp; call fn:0
  x64_rel32(buffer, resto, "fn:0");
  x64_rel32(buffer, "\x31\xC9\xE9", "win_exit");  // xor ecx,ecx; jmp win_exit
}

void x64_mxcsr(BufferCodigo& buffer) { x64_emitir(buffer, "\x68\x80\x1F\x00\x00\x0F\xAE\x14\x24\x48\x83\xC4\x08"s); }

void x64_guarda_pila(BufferCodigo& buffer) { x64_rel32(buffer, "\x49\x3B\x66\xC8\x0F\x82", "fatal"); }

void x64_guarda_pila_r14(BufferCodigo& buffer) { x64_rel32(buffer, "\x4C\x39\xF4\x0F\x82", "fatal"); }

void x64_prologo(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  prologo(buffer, x64_guarda_pila, kLimite1024, parametros, locales, indice);
}

void x64_prologo_etapa1(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  prologo(buffer, x64_guarda_pila_r14, kLimite128, parametros, locales, indice);
}

void x64_prologo_etapa3(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  prologo(buffer, x64_guarda_pila, kLimite128, parametros, locales, indice);
}

void x64_prologo_guarda(BufferCodigo& buffer, void (*guarda)(BufferCodigo&), int64_t parametros,
                        int64_t locales, int64_t indice) {
  prologo(buffer, guarda, kLimite128, parametros, locales, indice);
}

void x64_retorno(BufferCodigo& buffer) { x64_emitir(buffer, "\x58\x5A\x48\x89\xEC\x5D\x49\xFF\xCD\xC3"); }

void x64_llamar_runtime(BufferCodigo& buffer, std::string_view etiqueta, int64_t n) {
  x64_call(buffer, etiqueta);
  // add rsp,16n; push rdx; push rax
  char b[9] = {'\x48', '\x81', '\xC4'};
  escribir_le32(b + 3, 16 * n);
  b[7] = '\x52';
  b[8] = '\x50';
  x64_emitir(buffer, std::string_view(b, sizeof b));
}

}  // namespace zovezodid
