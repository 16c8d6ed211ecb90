#include "zovezodid/runtime/xio.h"

#include <string>

#include "zovezodid/runtime/sistema_comun.h"
#include "zovezodid/runtime/valores_runtime.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;
using namespace valores::cabecera;

namespace {

// Whole files, lines and canonical paths stay within 16 MiB; reading goes
// through one buffer of 16 MiB and one byte.
constexpr int64_t kMaxArchivo = 16777216;
constexpr int64_t kBufferLectura = kMaxArchivo + 1;

constexpr int32_t kGenericRead = static_cast<int32_t>(0x80000000u);
constexpr int32_t kGenericWrite = 0x40000000;
constexpr int32_t kFileShareRead = 1;
constexpr int32_t kCreateAlways = 2;
constexpr int32_t kOpenExisting = 3;
constexpr int32_t kAtributoNormal = 0x80;
constexpr int32_t kMemCommitReserve = 0x3000;
constexpr int32_t kPageReadWrite = 4;
constexpr int32_t kMemRelease = 0x8000;
constexpr int32_t kStdInput = -10;
constexpr int32_t kStdError = -12;
constexpr int32_t kFileTypeDisk = 1;
constexpr int32_t kErrorBrokenPipe = 109;

const std::string kPrefijoFallo = "Quivrena: error de ejecucion: ";

// CreateFileW(path_scratch, acceso, FILE_SHARE_READ, null, disposicion,
// FILE_ATTRIBUTE_NORMAL, null); INVALID_HANDLE_VALUE is fatal. rbx = handle.
void abrir_archivo(Ensamblador& a, int32_t acceso, int32_t disposicion) {
  a.mov(qword[rsp + kArg5], disposicion);
  a.mov(qword[rsp + kArg6], kAtributoNormal);
  a.mov(qword[rsp + kArg7], 0);
  a.lea(rcx, etq(kPathScratch));
  a.mov(edx, acceso);
  a.mov(r8d, kFileShareRead);
  a.xor_(r9d, r9d);
  a.call_iat("iat_open");
  a.cmp(rax, -1);
  a.jcc(Cc::e, "fatal");
  a.mov(rbx, rax);
}

// CloseHandle(rbx); failure is fatal.
void cerrar_archivo(Ensamblador& a) {
  a.mov(rcx, rbx);
  a.call_iat("iat_close");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
}

// rax = VirtualAlloc(null, 16 MiB + 1, MEM_COMMIT | MEM_RESERVE,
// PAGE_READWRITE); null is fatal.
void tomar_buffer(Ensamblador& a) {
  a.xor_(ecx, ecx);
  a.mov(edx, kBufferLectura);
  a.mov(r8d, kMemCommitReserve);
  a.mov(r9d, kPageReadWrite);
  a.call_iat("iat_alloc");
  a.test(rax, rax);
  a.jcc(Cc::e, "fatal");
}

// VirtualFree([rsp + kTemp3], 0, MEM_RELEASE); failure is fatal.
void soltar_buffer(Ensamblador& a) {
  a.mov(rcx, qword[rsp + kTemp3]);
  a.xor_(edx, edx);
  a.mov(r8d, kMemRelease);
  a.call_iat("iat_free");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
}

// WriteFile(rbx, rsi, edi, rsp + kTemp0, null); failure is fatal.
void escribir_archivo(Ensamblador& a) {
  a.mov(qword[rsp + kArg5], 0);
  a.mov(rcx, rbx);
  a.mov(rdx, rsi);
  a.mov(r8d, edi);
  a.lea(r9, rsp + kTemp0);
  a.mov(dword[rsp + kTemp0], 0);
  a.call_iat("iat_write");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
}

// The first rdi bytes at rsi, in the buffer of [rsp + kTemp3], become a
// cadena followed by a newline; the buffer is released and the routine
// returns the cadena.
void devolver_buffer(Rutina& r) {
  Ensamblador& a = r.a;
  a.mov(rdx, rdi);
  cadena_de_bytes(a, '\n');
  a.mov(rbx, rax);
  soltar_buffer(a);
  a.mov(rax, rbx);
  a.mov(edx, int{kCadena});
  a.jmp(r.salida());
}

// rbx = GetStdHandle(cual); INVALID_HANDLE_VALUE or null is fatal.
void handle_estandar(Ensamblador& a, int32_t cual) {
  a.mov(ecx, cual);
  a.call_iat("iat_get");
  a.cmp(rax, -1);
  a.jcc(Cc::e, "fatal");
  a.test(rax, rax);
  a.jcc(Cc::e, "fatal");
  a.mov(rbx, rax);
}

void emitir_xio_write(Ensamblador& a) {
  a.etiqueta("xio_write");
  Rutina r(a, 2, kMarcoBasico);
  exigir_etiqueta(r, 1, kCadena);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  abrir_archivo(a, kGenericWrite, kCreateAlways);
  // rsi: next byte to write, rdi: bytes left.
  a.mov(rsi, r.carga(1));
  a.mov(rdi, qword[rsi]);
  a.add(rsi, 8);
  Local bucle = a.local(), hecho = a.local();
  a.ligar(bucle);
  a.test(rdi, rdi);
  a.jcc(Cc::e, hecho);
  escribir_archivo(a);
  a.mov(eax, dword[rsp + kTemp0]);
  a.test(rax, rax);
  a.jcc(Cc::e, "fatal");
  a.cmp(rax, rdi);
  a.jcc(Cc::a, "fatal");
  a.sub(rdi, rax);
  a.add(rsi, rax);
  a.jmp(bucle);
  a.ligar(hecho);
  cerrar_archivo(a);
  a.mov(rax, r.carga(1));
  a.mov(rax, qword[rax]);
  devolver_rax_entero(r);
  r.terminar();
}

void emitir_xio_read(Ensamblador& a) {
  a.etiqueta("xio_read");
  Rutina r(a, 1, kMarcoBasico);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  abrir_archivo(a, kGenericRead, kOpenExisting);
  tomar_buffer(a);
  a.mov(qword[rsp + kTemp3], rax);
  // rsi: the buffer, rdi: bytes read so far.
  a.mov(rsi, rax);
  a.xor_(edi, edi);
  Local bucle = a.local(), fin = a.local();
  a.ligar(bucle);
  a.mov(qword[rsp + kArg5], 0);
  a.mov(rcx, rbx);
  a.lea(rdx, rsi + rdi);
  a.mov(r8d, kBufferLectura);
  a.sub(r8d, edi);
  a.lea(r9, rsp + kTemp0);
  a.mov(dword[rsp + kTemp0], 0);
  a.call_iat("iat_read");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
  a.mov(eax, dword[rsp + kTemp0]);
  a.test(rax, rax);
  a.jcc(Cc::e, fin);
  a.add(rdi, rax);
  a.cmp(rdi, kMaxArchivo);
  a.jcc(Cc::a, "fatal");
  a.jmp(bucle);
  a.ligar(fin);
  cerrar_archivo(a);
  devolver_buffer(r);
  r.terminar();
}

}  // namespace

void emitir_xio_windows(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_xio_write(a);
  emitir_xio_read(a);
}

namespace {

void emitir_args(Ensamblador& a) {
  a.etiqueta("wsys_args");
  Rutina r(a, 0, kMarcoBasico);
  a.call_iat("iat_cmd");
  a.test(rax, rax);
  a.jcc(Cc::e, "fatal");
  a.mov(rcx, rax);
  a.lea(rdx, rsp + kTemp3);
  a.mov(dword[rsp + kTemp3], 0);
  a.call_iat("iat_argv");
  a.test(rax, rax);
  a.jcc(Cc::e, "fatal");
  // rbx: the element list; rsi: the count of elements; rdi: the next one.
  a.mov(rbx, rax);
  a.movsxd(rsi, dword[rsp + kTemp3]);
  a.test(rsi, rsi);
  a.jcc(Cc::le, "fatal");
  a.lea(rax, rsi - 1);
  a.cmp(rax, 32767);
  a.jcc(Cc::a, "fatal");
  // The arreglo with room for max(n, 4) slots, all inline.
  Local capacidad = a.local();
  a.mov(rcx, rax);
  a.cmp(rcx, kCapacidadMinima);
  a.jcc(Cc::ae, capacidad);
  a.mov(ecx, kCapacidadMinima);
  a.ligar(capacidad);
  a.mov(rdi, rcx);
  a.shl(rdi, 4);
  a.add(rdi, kSlotsInline);
  a.call("xh_alloc");
  a.mov(qword[rsp + kTemp3], rax);
  a.lea(rdx, rsi - 1);
  a.mov(qword[rax + kCuenta], rdx);
  a.mov(qword[rax + kCapacidad], rcx);
  a.lea(rdx, rax + kSlotsInline);
  a.mov(qword[rax + kDatos], rdx);
  a.mov(edi, 1);
  Local bucle = a.local(), hecho = a.local();
  a.ligar(bucle);
  a.cmp(rdi, rsi);
  a.jcc(Cc::ae, hecho);
  a.mov(rax, qword[rbx + rdi * 8]);
  a.mov(qword[rsp + kTemp2], rax);
  utf16_a_cadena(r, 0, FallosTexto{kFatal, kFatal, kFatal}, '\n');
  // Element i goes to slot i - 1, at object + 16 + 16i.
  a.mov(rcx, qword[rsp + kTemp3]);
  a.mov(rdx, rdi);
  a.shl(rdx, 4);
  a.mov(qword[rcx + rdx + 16], rax);
  a.mov(qword[rcx + rdx + 24], int{kCadena});
  a.inc(rdi);
  a.jmp(bucle);
  a.ligar(hecho);
  a.mov(rcx, rbx);
  a.call_iat("iat_localfree");
  a.test(rax, rax);
  a.jcc(Cc::ne, "fatal");
  a.mov(rax, qword[rsp + kTemp3]);
  a.mov(edx, int{kArreglo});
  a.jmp(r.salida());
  r.terminar();
}

// WriteFile(rbx, rsi, rdi, count, null) whose count must be rdi.
void escribir_error(Ensamblador& a) {
  escribir_archivo(a);
  a.cmp(dword[rsp + kTemp0], edi);
  a.jcc(Cc::ne, "fatal");
}

void emitir_fail(Ensamblador& a) {
  a.etiqueta("wsys_fail");
  Rutina r(a, 1, kMarcoBasico);
  exigir_etiqueta(r, 0, kCadena);
  // The message ends at its first byte 0.
  a.mov(rsi, r.carga(0));
  a.mov(rcx, qword[rsi]);
  a.xor_(eax, eax);
  Local bucle = a.local(), medido = a.local();
  a.ligar(bucle);
  a.cmp(rax, rcx);
  a.jcc(Cc::ae, medido);
  a.cmp(byte[rsi + rax + 8], 0);
  a.jcc(Cc::e, medido);
  a.inc(rax);
  a.jmp(bucle);
  a.ligar(medido);
  a.mov(qword[rsp + kTemp1], rax);
  handle_estandar(a, kStdError);
  // The prefix and the newline lie right behind the code; the call below
  // pushes their address.
  Local texto = a.local(), con_texto = a.local();
  a.jmp(texto);
  a.ligar(con_texto);
  a.pop(rsi);
  a.mov(qword[rsp + kTemp2], rsi);
  a.mov(edi, static_cast<int>(kPrefijoFallo.size()));
  escribir_error(a);
  Local sin_mensaje = a.local();
  a.mov(rdi, qword[rsp + kTemp1]);
  a.test(rdi, rdi);
  a.jcc(Cc::e, sin_mensaje);
  a.mov(rsi, r.carga(0));
  a.add(rsi, 8);
  escribir_error(a);
  a.ligar(sin_mensaje);
  a.mov(rsi, qword[rsp + kTemp2]);
  a.add(rsi, static_cast<int>(kPrefijoFallo.size()));
  a.mov(edi, 1);
  escribir_error(a);
  a.mov(ecx, 1);
  a.jmp("win_exit");
  a.ligar(texto);
  a.call(con_texto);
  a.bytes(kPrefijoFallo + "\n");
  // wsys_fail never returns: nothing jumps to the shared exit.
}

}  // namespace

void emitir_wsys_args(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_args(a);
  emitir_fail(a);
}

namespace {

void emitir_line(Ensamblador& a) {
  a.etiqueta("wsys_line");
  Rutina r(a, 0, kMarcoBasico);
  handle_estandar(a, kStdInput);
  tomar_buffer(a);
  a.mov(qword[rsp + kTemp3], rax);
  // rsi: the buffer, rdi: bytes of the line so far.
  a.mov(rsi, rax);
  a.xor_(edi, edi);
  Local bucle = a.local(), leido = a.local(), fin = a.local(), linea = a.local();
  a.ligar(bucle);
  a.mov(qword[rsp + kArg5], 0);
  a.mov(rcx, rbx);
  a.lea(rdx, rsi + rdi);
  a.mov(r8d, 1);
  a.lea(r9, rsp + kTemp0);
  a.mov(dword[rsp + kTemp0], 0);
  a.call_iat("iat_read");
  a.test(eax, eax);
  a.jcc(Cc::ne, leido);
  a.call_iat("iat_lasterror");
  a.cmp(eax, kErrorBrokenPipe);
  a.jcc(Cc::e, fin);
  a.jmp("fatal");
  a.ligar(leido);
  a.cmp(dword[rsp + kTemp0], 0);
  a.jcc(Cc::e, fin);
  a.cmp(byte[rsi + rdi], '\n');
  a.jcc(Cc::e, linea);
  a.inc(rdi);
  a.cmp(rdi, kMaxArchivo);
  a.jcc(Cc::a, "fatal");
  a.jmp(bucle);
  // End of input: nulo when nothing was read.
  a.ligar(fin);
  a.test(rdi, rdi);
  a.jcc(Cc::ne, linea);
  soltar_buffer(a);
  a.xor_(eax, eax);
  a.xor_(edx, edx);
  a.jmp(r.salida());
  a.ligar(linea);
  devolver_buffer(r);
  r.terminar();
}

void emitir_path(Ensamblador& a) {
  a.etiqueta("wsys_path");
  Rutina r(a, 1, kMarcoBasico);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  abrir_archivo(a, kGenericRead, kOpenExisting);
  a.mov(rcx, rbx);
  a.call_iat("iat_filetype");
  a.cmp(eax, kFileTypeDisk);
  a.jcc(Cc::ne, "fatal");
  a.mov(rcx, rbx);
  a.lea(rdx, rsp + kTemp0);
  a.call_iat("iat_filesize");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
  a.cmp(qword[rsp + kTemp0], kMaxArchivo);
  a.jcc(Cc::a, "fatal");
  a.mov(rcx, rbx);
  a.lea(rdx, etq(kPathScratch));
  a.mov(r8d, kUnidadesScratch);
  a.xor_(r9d, r9d);
  a.call_iat("iat_finalpath");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
  a.cmp(eax, kUnidadesScratch);
  a.jcc(Cc::ae, "fatal");
  cerrar_archivo(a);
  // The name must start with \\?\ and go on with "UNC\" or a drive letter
  // and a colon.
  a.lea(rsi, etq(kPathScratch));
  a.cmp(dword[rsi], 0x005C005C);
  a.jcc(Cc::ne, "fatal");
  a.cmp(dword[rsi + 4], 0x005C003F);
  a.jcc(Cc::ne, "fatal");
  Local local = a.local(), separadores = a.local();
  a.cmp(dword[rsi + 8], 0x004E0055);  // "UN"
  a.jcc(Cc::ne, local);
  a.cmp(dword[rsi + 12], 0x005C0043);  // "C\"
  a.jcc(Cc::ne, "fatal");
  // \\?\UNC\server\... becomes \\server\...: two backslashes over "C\".
  a.mov(dword[rsi + 12], 0x005C005C);
  a.add(rsi, 12);
  a.jmp(separadores);
  a.ligar(local);
  a.movzx(eax, word[rsi + 10]);
  a.cmp(eax, ':');
  a.jcc(Cc::ne, "fatal");
  a.add(rsi, 8);
  a.ligar(separadores);
  a.mov(qword[rsp + kTemp2], rsi);
  Local bucle = a.local(), siguiente = a.local(), hecho = a.local();
  a.ligar(bucle);
  a.movzx(eax, word[rsi]);
  a.test(eax, eax);
  a.jcc(Cc::e, hecho);
  a.cmp(eax, '\\');
  a.jcc(Cc::ne, siguiente);
  a.mov(word[rsi], '/');
  a.ligar(siguiente);
  a.add(rsi, 2);
  a.jmp(bucle);
  a.ligar(hecho);
  utf16_a_cadena(r, kUnidadesScratch, FallosTexto{kFatal, kFatal, kFatal}, '\n');
  a.mov(edx, int{kCadena});
  a.jmp(r.salida());
  r.terminar();
}

}  // namespace

void emitir_wsys_linea_ruta(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_line(a);
  emitir_path(a);
}

}  // namespace zovezodid
