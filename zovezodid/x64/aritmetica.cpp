#include "zovezodid/x64/aritmetica.h"

#include <string>
#include <string_view>

#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

using namespace std::string_view_literals;
using namespace valores;

namespace {

// The local label of a template at instruction ip.
Etiqueta local(BufferCodigo& buffer, FamiliaEtiquetas familia, int64_t ip) {
  return etiqueta_numerada(buffer, familia, static_cast<uint32_t>(ip));
}

// Condition of the setcc of each comparison; GE for any other opcode.
int64_t condicion(int64_t op) {
  switch (op) {
    case kOpIgual: return 4;
    case kOpDistinto: return 5;
    case kOpMenor: return 12;
    case kOpMenorIgual: return 14;
    case kOpMayor: return 15;
    default: return 13;
  }
}

void division(BufferCodigo& buffer, int64_t op, int64_t ip) {
  const Etiqueta normal = local(buffer, familia_fija("div:", ":normal"), ip);
  const Etiqueta fin = local(buffer, familia_fija("div:", ":fin"), ip);
  x64_rel32(buffer, "\x48\x85\xC0\x0F\x84", "fatal");                  // test rax,rax; je fatal
  x64_rel32(buffer, "\x48\x83\xF8\xFF\x0F\x85", normal);               // cmp rax,-1; jne normal
  x64_rel32(buffer, "\x49\xB8\x00\x00\x00\x00\x00\x00\x00\x80\x4C\x39\xC1\x0F\x85"sv, normal);
  if (op == kOpCociente) {
    x64_jmp(buffer, "fatal");
  } else {
    x64_rel32(buffer, "\x31\xC0\xE9", fin);  // xor eax,eax; jmp fin
  }
  x64_etiqueta(buffer, normal);
  // mov rbx,rax; mov rax,rcx; cqo; idiv rbx
  x64_emitir(buffer, op == kOpCociente ? "\x48\x89\xC3\x48\x89\xC8\x48\x99\x48\xF7\xFB"
                                : "\x48\x89\xC3\x48\x89\xC8\x48\x99\x48\xF7\xFB\x48\x89\xD0");
  x64_etiqueta(buffer, fin);
}

// cmp qword [rsp+8],tag: the right operand's tag.
constexpr auto kTagDerechoReal = x64_bytes_tag_cima(kReal, 5);  // jne

// The families of the non-real path and of the end of a real-aware template.
struct FamiliasReal {
  FamiliaEtiquetas otro, fin;
};

void ruta_real(BufferCodigo& buffer, FamiliasReal familias, const char* rutina, int64_t op, int64_t ip,
               void (*otro)(BufferCodigo&, int64_t, int64_t)) {
  const Etiqueta l_otro = local(buffer, familias.otro, ip);
  const Etiqueta l_fin = local(buffer, familias.fin, ip);
  x64_rel32(buffer, kTagDerechoReal, l_otro);
  char mov_edi[5] = {'\xBF'};  // mov edi,op
  escribir_le32(mov_edi + 1, op);
  x64_emitir(buffer, std::string_view(mov_edi, sizeof mov_edi));
  x64_llamar_runtime(buffer, rutina, 2);
  x64_jmp(buffer, l_fin);
  x64_etiqueta(buffer, l_otro);
  otro(buffer, op, ip);
  x64_etiqueta(buffer, l_fin);
}

}  // namespace

void x64_exigir_entero(BufferCodigo& buffer) {
  static constexpr auto kExigir = x64_bytes_tag_edx(kEntero, 5);  // jne
  x64_rel32(buffer, kExigir, "fatal");
}

void x64_setcc_booleano(BufferCodigo& buffer, int64_t cc) {
  // setcc al; movzx eax,al; mov edx,kBooleano; push rdx; push rax
  static_assert(kBooleano == 1);
  const char b[13] = {'\x0F', static_cast<char>(0x90 + cc), '\xC0', '\x0F', '\xB6', '\xC0', '\xBA',
                      '\x01', '\x00', '\x00', '\x00', '\x52', '\x50'};
  x64_emitir(buffer, std::string_view(b, sizeof b));
}

void x64_aritmetica_entera(BufferCodigo& buffer, int64_t op, int64_t ip) {
  x64_pop_par(buffer);
  x64_exigir_entero(buffer);
  static_assert(kEntero == 2);
  x64_rel32(buffer, "\x41\x83\xF8\x02\x0F\x85", "fatal");  // cmp r8d,kEntero; jne fatal
  switch (op) {
    case kOpSuma: x64_rel32(buffer, "\x48\x01\xC8\x0F\x80", "fatal"); break;
    case kOpResta: x64_rel32(buffer, "\x48\x29\xC1\x48\x89\xC8\x0F\x80", "fatal"); break;
    case kOpProducto: x64_rel32(buffer, "\x48\x0F\xAF\xC1\x0F\x80", "fatal"); break;
    case kOpCociente: case kOpResto: division(buffer, op, ip); break;
    case kOpYBits: x64_emitir(buffer, "\x48\x21\xC8"); break;
    case kOpOBits: x64_emitir(buffer, "\x48\x09\xC8"); break;
    case kOpOExclusivoBits: x64_emitir(buffer, "\x48\x31\xC8"); break;
    default:
      // cmp rax,63; ja fatal; xchg rcx,rax; shl or shr rax,cl
      x64_rel32(buffer, "\x48\x83\xF8\x3F\x0F\x87", "fatal");
      x64_emitir(buffer, op == kOpDesplazarIzquierda ? "\x48\x91\x48\xD3\xE0" : "\x48\x91\x48\xD3\xE8");
      break;
  }
  static constexpr auto kEnteroResultado = x64_bytes_push_tag(kEntero);
  x64_emitir(buffer, kEnteroResultado);
}

void x64_suma(BufferCodigo& buffer, int64_t op, int64_t ip) {
  if (op != kOpSuma) {
    x64_aritmetica_entera(buffer, op, ip);
    return;
  }
  const Etiqueta cadena = local(buffer, familia_fija("suma:", ":cadena"), ip);
  const Etiqueta fin = local(buffer, familia_fija("suma:", ":fin"), ip);
  static constexpr auto kCadenaDerecha = x64_bytes_tag_cima(kCadena, 4);  // je
  x64_rel32(buffer, kCadenaDerecha, cadena);
  x64_aritmetica_entera(buffer, op, ip);
  x64_jmp(buffer, fin);
  x64_etiqueta(buffer, cadena);
  x64_llamar_runtime(buffer, "xh_concat", 2);
  x64_etiqueta(buffer, fin);
}

void x64_aritmetica_real(BufferCodigo& buffer, int64_t op, int64_t ip) {
  ruta_real(buffer, {familia_fija("real:bin:", ":otro"), familia_fija("real:bin:", ":fin")}, "xreal_bin", op, ip, x64_suma);
}

void x64_comparacion(BufferCodigo& buffer, int64_t op, int64_t ip) {
  const Etiqueta mismo = local(buffer, familia_fija("cmp:", ":mismo"), ip);
  const Etiqueta escalar = local(buffer, familia_fija("cmp:", ":escalar"), ip);
  const Etiqueta flags = local(buffer, familia_fija("cmp:", ":flags"), ip);
  const Etiqueta resultado = local(buffer, familia_fija("cmp:", ":resultado"), ip);
  const bool igualdad = op == kOpIgual || op == kOpDistinto;
  x64_pop_par(buffer);
  x64_emitir(buffer, "\x44\x39\xC2");  // cmp edx,r8d
  if (igualdad) {
    x64_rel32(buffer, "\x0F\x84", mismo);
    x64_mov_rax(buffer, op == kOpDistinto ? 1 : 0);
    x64_jmp(buffer, resultado);
    x64_etiqueta(buffer, mismo);
  } else {
    x64_rel32(buffer, "\x0F\x85", "fatal");
  }
  static constexpr auto kNoCadenas = x64_bytes_tag_edx(kCadena, 5);  // jne
  x64_rel32(buffer, kNoCadenas, escalar);
  x64_call(buffer, "cmpstr");
  x64_rel32(buffer, "\x48\x83\xF8\x00\xE9"sv, flags);
  x64_etiqueta(buffer, escalar);
  if (!igualdad) x64_exigir_entero(buffer);
  x64_emitir(buffer, "\x48\x39\xC1");  // cmp rcx,rax
  x64_etiqueta(buffer, flags);
  const char setcc[6] = {'\x0F', static_cast<char>(0x90 + condicion(op)), '\xC0', '\x0F', '\xB6', '\xC0'};
  x64_emitir(buffer, std::string_view(setcc, sizeof setcc));
  x64_etiqueta(buffer, resultado);
  static constexpr auto kBooleanoResultado = x64_bytes_push_tag(kBooleano);
  x64_emitir(buffer, kBooleanoResultado);
}

void x64_comparacion_real(BufferCodigo& buffer, int64_t op, int64_t ip) {
  ruta_real(buffer, {familia_fija("real:cmp:", ":otro"), familia_fija("real:cmp:", ":fin")}, "xreal_cmp", op, ip, x64_comparacion);
}

void x64_negacion(BufferCodigo& buffer, int64_t op, int64_t ip) {
  const Etiqueta l_otro = local(buffer, familia_fija("real:neg:", ":otro"), ip);
  const Etiqueta l_fin = local(buffer, familia_fija("real:neg:", ":fin"), ip);
  if (op == kOpNegativo) {
    x64_rel32(buffer, kTagDerechoReal, l_otro);
    x64_llamar_runtime(buffer, "xreal_neg", 1);
    x64_jmp(buffer, l_fin);
    x64_etiqueta(buffer, l_otro);
  }
  x64_negacion_entera(buffer, op);
  if (op == kOpNegativo) x64_etiqueta(buffer, l_fin);
}

void x64_negacion_entera(BufferCodigo& buffer, int64_t op) {
  x64_pop_valor(buffer);
  x64_exigir_entero(buffer);
  if (op == kOpNegativo) {
    x64_rel32(buffer, "\x48\xF7\xD8\x0F\x80", "fatal");  // neg rax; jo fatal
  } else {
    x64_emitir(buffer, "\x48\xF7\xD0");  // not rax
  }
  x64_push_valor(buffer);
}

}  // namespace zovezodid
