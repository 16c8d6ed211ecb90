#include "zovezodid/runtime/permisos.h"

#include "zovezodid/runtime/sistema_comun.h"
#include "zovezodid/tabla_importaciones.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;

namespace {

// The two modes native 28 honours, and the bound of every modo.
constexpr int32_t kModoSoloLectura = 0444;
constexpr int32_t kModoEscribible = 0666;
constexpr int32_t kModoMaximo = 0xFFF;

// File attributes. Only READONLY, HIDDEN, SYSTEM, ARCHIVE, NORMAL,
// TEMPORARY, OFFLINE and NOT_CONTENT_INDEXED are accepted on a target.
constexpr int32_t kAtributoSoloLectura = 0x1;
constexpr int32_t kAtributoNormal = 0x80;
constexpr int32_t kAtributosAjenos = static_cast<int32_t>(0xFFFFCE58u);

// CreateFileW of w110n_permisos_ruta.
constexpr int32_t kLeerEscribirAtributos = 0x180;  // FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES
constexpr int32_t kCompartirTodo = 7;              // read, write and delete
constexpr int32_t kAbrirExistente = 3;             // OPEN_EXISTING
constexpr int32_t kAbrirReparse = 0x200000;        // FILE_FLAG_OPEN_REPARSE_POINT
constexpr int32_t kTipoDisco = 1;                  // FILE_TYPE_DISK

// FILE_BASIC_INFO: four times, the attributes and 4 bytes of alignment.
constexpr int32_t kFileBasicInfo = 0;
constexpr int32_t kTamanoBasico = 40;
constexpr int32_t kAtributosBasicos = 32;

// The WIN32_FILE_ATTRIBUTE_DATA of the path routines (attributes first).
constexpr int32_t kDatosAtributos = kPropio;
constexpr int32_t kMarcoRuta = kPropio + 48;

// Frame of w110n_permisos_handle: shadow area, FILE_BASIC_INFO, the handle
// and the modo.
constexpr int32_t kRegistroBasico = 32;
constexpr int32_t kHandleGuardado = kRegistroBasico + kTamanoBasico;
constexpr int32_t kModoGuardado = kHandleGuardado + 8;
constexpr int32_t kMarcoHandle = 104;

// Jumps to `no_admitido` unless the 32-bit register holds 0o444 or 0o666.
void exigir_modo_admitido(Ensamblador& a, R32 modo, Local no_admitido) {
  Local admitido = a.local();
  a.cmp(modo, kModoSoloLectura);
  a.jcc(Cc::e, admitido);
  a.cmp(modo, kModoEscribible);
  a.jcc(Cc::ne, no_admitido);
  a.ligar(admitido);
}

// ecx = the new attributes for the old ones in eax: the old ones without
// READONLY and NORMAL, READONLY added when `modo` (a register or a frame
// word) holds 0o444, NORMAL when nothing is left.
template <typename Modo>
void nuevos_atributos(Ensamblador& a, Modo modo) {
  Local escribible = a.local(), alguno = a.local();
  a.mov(ecx, eax);
  a.and_(ecx, ~(kAtributoSoloLectura | kAtributoNormal));
  a.cmp(modo, kModoSoloLectura);
  a.jcc(Cc::ne, escribible);
  a.or_(ecx, kAtributoSoloLectura);
  a.ligar(escribible);
  a.test(ecx, ecx);
  a.jcc(Cc::ne, alguno);
  a.mov(ecx, kAtributoNormal);
  a.ligar(alguno);
}

// The modo argument (k = 1, an entero) is no greater than 0xFFF unsigned.
void exigir_modo_en_rango(Rutina& r) {
  r.a.cmp(r.carga(1), kModoMaximo);
  r.a.jcc(Cc::a, "fatal");
}

// GetFileAttributesExW(path_scratch, GetFileExInfoStandard, record):
// failure gives the negated error, an attribute outside the accepted set
// `no_admitido`. eax = the attributes.
void atributos_de_ruta(Rutina& r, Local no_admitido) {
  Ensamblador& a = r.a;
  a.lea(rcx, etq(kPathScratch));
  a.xor_(edx, edx);
  a.lea(r8, rsp + kDatosAtributos);
  a.call_iat("iat_estado");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.mov(eax, dword[rsp + kDatosAtributos]);
  a.test(eax, kAtributosAjenos);
  a.jcc(Cc::ne, no_admitido);
}

void emitir_permisos_15(Ensamblador& a) {
  a.etiqueta("w15a_permisos");
  Rutina r(a, 2, kMarcoRuta);
  exigir_etiqueta(r, 1, kEntero);
  exigir_modo_en_rango(r);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  Local no_admitido = a.local(), sin_cambio = a.local();
  a.mov(rbx, r.carga(1));
  exigir_modo_admitido(a, ebx, no_admitido);
  atributos_de_ruta(r, no_admitido);
  nuevos_atributos(a, ebx);
  a.cmp(ecx, eax);
  a.jcc(Cc::e, sin_cambio);
  a.mov(edx, ecx);
  a.lea(rcx, etq(kPathScratch));
  a.call_iat("iat_setattr");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.ligar(sin_cambio);
  devolver_entero(r, 0);
  a.ligar(no_admitido);
  devolver_entero(r, kNoAdmitido);
  r.terminar();
}

// rbx = modo, rdi = the handle, rsi = the result before CloseHandle.
void emitir_permisos_ruta(Ensamblador& a) {
  a.etiqueta("w110n_permisos_ruta");
  Rutina r(a, 2, kMarcoRuta);
  exigir_etiqueta(r, 1, kEntero);
  exigir_etiqueta(r, 0, kCadena);
  exigir_modo_en_rango(r);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  Local no_admitido = a.local();
  a.mov(rbx, r.carga(1));
  exigir_modo_admitido(a, ebx, no_admitido);
  atributos_de_ruta(r, no_admitido);
  a.lea(rcx, etq(kPathScratch));
  a.mov(edx, kLeerEscribirAtributos);
  a.mov(r8d, kCompartirTodo);
  a.xor_(r9d, r9d);
  a.mov(qword[rsp + kArg5], kAbrirExistente);
  a.mov(qword[rsp + kArg6], kAbrirReparse);
  a.mov(qword[rsp + kArg7], 0);
  a.call_iat("iat_open");
  a.cmp(rax, -1);
  a.jcc(Cc::e, r.fallo());
  a.mov(rdi, rax);
  Local otro_tipo = a.local(), cerrar = a.local();
  a.mov(rcx, rdi);
  a.call_iat("iat_filetype");
  a.cmp(eax, kTipoDisco);
  a.jcc(Cc::ne, otro_tipo);
  a.mov(rcx, rdi);
  a.mov(edx, ebx);
  a.call("w110n_permisos_handle");
  a.mov(rsi, rax);
  a.jmp(cerrar);
  a.ligar(otro_tipo);
  a.mov(rsi, kNoAdmitido);
  // The handle is closed whatever happened; a failed close is reported
  // only when nothing failed before it.
  Local resultado = a.local();
  a.ligar(cerrar);
  a.mov(rcx, rdi);
  a.call_iat("iat_close");
  a.test(eax, eax);
  a.jcc(Cc::ne, resultado);
  a.test(rsi, rsi);
  a.jcc(Cc::e, r.fallo());
  a.ligar(resultado);
  a.mov(rax, rsi);
  devolver_rax_entero(r);
  a.ligar(no_admitido);
  devolver_entero(r, kNoAdmitido);
  r.terminar();
}

// rcx = handle, edx = modo; rax = 0 or a negative code. Windows x64
// convention, entered from an aligned frame.
void emitir_permisos_handle(Ensamblador& a) {
  a.etiqueta("w110n_permisos_handle");
  Local no_admitido = a.local(), cero = a.local(), fallo = a.local(), fin = a.local();
  a.sub(rsp, kMarcoHandle);
  exigir_modo_admitido(a, edx, no_admitido);
  a.mov(qword[rsp + kHandleGuardado], rcx);
  a.mov(dword[rsp + kModoGuardado], edx);
  a.mov(edx, kFileBasicInfo);
  a.lea(r8, rsp + kRegistroBasico);
  a.mov(r9d, kTamanoBasico);
  a.call_iat("iat_getbasic");
  a.test(eax, eax);
  a.jcc(Cc::e, fallo);
  // Judged again through the handle: the object may have changed since
  // its path was looked at.
  a.mov(eax, dword[rsp + kRegistroBasico + kAtributosBasicos]);
  a.test(eax, eax);
  a.jcc(Cc::e, no_admitido);
  a.test(eax, kAtributosAjenos);
  a.jcc(Cc::ne, no_admitido);
  nuevos_atributos(a, dword[rsp + kModoGuardado]);
  a.cmp(ecx, eax);
  a.jcc(Cc::e, cero);
  // Zero times leave the file's times as they are.
  a.xor_(eax, eax);
  for (int32_t t = 0; t < kAtributosBasicos; t += 8) a.mov(qword[rsp + kRegistroBasico + t], rax);
  a.mov(dword[rsp + kRegistroBasico + kAtributosBasicos], ecx);
  a.mov(dword[rsp + kRegistroBasico + kAtributosBasicos + 4], eax);
  a.mov(rcx, qword[rsp + kHandleGuardado]);
  a.mov(edx, kFileBasicInfo);
  a.lea(r8, rsp + kRegistroBasico);
  a.mov(r9d, kTamanoBasico);
  a.call_iat("iat_setbasic");
  a.test(eax, eax);
  a.jcc(Cc::e, fallo);
  a.ligar(cero);
  a.xor_(eax, eax);
  a.jmp(fin);
  a.ligar(no_admitido);
  a.mov(rax, kNoAdmitido);
  a.jmp(fin);
  a.ligar(fallo);
  a.call_iat("iat_lasterror");
  negar_codigo(a);
  a.ligar(fin);
  a.add(rsp, kMarcoHandle);
  a.ret();
}


}  // namespace

void emitir_w15a_permisos(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_permisos_15(a);
}

void emitir_w110n_permisos_ruta(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_permisos_ruta(a);
}

void emitir_w110n_permisos_handle(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_permisos_handle(a);
}

void simbolos_iat_permisos(BufferCodigo& buffer) {
  plantar_simbolo(buffer, "iat_getbasic", valor_iat("iat_getbasic"));
  plantar_simbolo(buffer, "iat_setbasic", valor_iat("iat_setbasic"));
}

}  // namespace zovezodid
