/*
 * Emits the x64 runtime routines for file work: make or remove a directory, delete, rename, read a
 * file's state and list a directory. The C++ here runs while the image is built; what it writes
 * into the buffer runs later, in the finished program. The routines share one course: Rutina sets
 * up a frame, the path becomes UTF-16, Windows is called through the import table, and a failure
 * comes back as a negated error or a fixed code. An array goes out as its address in rax and its
 * type in edx.
 */
#include "zovezodid/runtime/archivos.h"

#include "zovezodid/runtime/sistema_comun.h"
#include "zovezodid/runtime/valores_runtime.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;
using namespace valores::cabecera;

namespace {

// File attributes.
constexpr int32_t kAtributoSoloLectura = 0x1;
constexpr int32_t kAtributoDirectorio = 0x10;
constexpr int32_t kAtributoDispositivo = 0x40;
constexpr int32_t kAtributoReparse = 0x400;

// Unix-style modes of native 26.
constexpr int32_t kModoArchivo = 0100666;
constexpr int32_t kModoDirectorio = 040777;
constexpr int32_t kBitsEscritura = 0222;

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kIntervalos1601a1970 = 116444736000000000;
constexpr int64_t kIntervalosPorSegundo = 10000000;

constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorNoMoreFiles = 18;

// Listings hold at most 4096 names, and the path leaves room for "\*".
constexpr int64_t kMaxNombres = 4096;
constexpr int64_t kUnidadesListado = 4093;

// WIN32_FILE_ATTRIBUTE_DATA: attributes, three FILETIMEs, size high, size low.
constexpr int32_t kDatosAtributos = kPropio;
constexpr int32_t kUltimaEscritura = kDatosAtributos + 20;
constexpr int32_t kTamanoAlto = kDatosAtributos + 28;
constexpr int32_t kTamanoBajo = kDatosAtributos + 32;

// GetFileAttributesExW(path_scratch, GetFileExInfoStandard, [rsp+kPropio]);
// failure gives the negated error.
void atributos(Rutina& r) {
  Ensamblador& a = r.a;
  a.lea(rcx, etq(kPathScratch));
  a.xor_(edx, edx);
  a.lea(r8, rsp + kDatosAtributos);
  a.call_iat("iat_estado");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
}

void emitir_fs(Ensamblador& a) {
  // Three entry points load their number into eax and join one body; eax has to survive the frame
  // set-up, since it is stored only after it.
  Local cuerpo = a.local();
  a.etiqueta("w13_fs:22");
  a.mov(eax, 22);
  a.jmp(cuerpo);
  a.etiqueta("w13_fs:23");
  a.mov(eax, 23);
  a.jmp(cuerpo);
  a.etiqueta("w13_fs:24");
  a.mov(eax, 24);
  a.ligar(cuerpo);
  Rutina r(a, 1, kMarcoBasico);
  a.mov(dword[rsp + kTemp3], eax);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  Local borrar = a.local(), quitar = a.local(), hecho = a.local();
  // Set before the branches, as all three calls take the path in rcx. One comparison then serves
  // both jumps, and 22 falls through to iat_mkdir.
  a.lea(rcx, etq(kPathScratch));
  a.cmp(dword[rsp + kTemp3], 23);
  a.jcc(Cc::e, borrar);
  a.jcc(Cc::a, quitar);
  a.xor_(edx, edx);
  a.call_iat("iat_mkdir");
  a.jmp(hecho);
  a.ligar(borrar);
  a.call_iat("iat_delete");
  a.jmp(hecho);
  a.ligar(quitar);
  a.call_iat("iat_rmdir");
  a.ligar(hecho);
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  devolver_entero(r, 0);
  r.terminar();
}

void emitir_rename(Ensamblador& a) {
  a.etiqueta("w14a_rename");
  // The destination path gets 8192 bytes of the frame.
  Rutina r(a, 2, kPropio + 8224);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  // The second path goes to the frame because path_scratch still holds the first.
  convertir_ruta(r, 1, en_marco(kPropio), kUnidadesRuta);
  a.lea(rcx, etq(kPathScratch));
  a.lea(rdx, rsp + kPropio);
  a.mov(r8d, 1);  // MOVEFILE_REPLACE_EXISTING
  a.call_iat("iat_move");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  devolver_entero(r, 0);
  r.terminar();
}

void emitir_estado(Ensamblador& a) {
  a.etiqueta("w14b_estado");
  Rutina r(a, 1, 160);
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  atributos(r);
  Local no_admitido = a.local();
  a.mov(eax, dword[rsp + kDatosAtributos]);
  a.test(eax, kAtributoReparse | kAtributoDispositivo);
  a.jcc(Cc::ne, no_admitido);
  // rsi = modo, rdi = tamano.
  Local archivo = a.local(), escribible = a.local(), tamano = a.local();
  a.mov(esi, kModoArchivo);
  a.xor_(edi, edi);
  a.test(eax, kAtributoDirectorio);
  a.jcc(Cc::e, archivo);
  a.mov(esi, kModoDirectorio);
  a.jmp(tamano);
  a.ligar(archivo);
  // Writing edi clears the upper half of rdi, so high 1 and low 5 join to 0x100000005.
  a.mov(edi, dword[rsp + kTamanoAlto]);
  a.shl(rdi, 32);
  a.mov(ecx, dword[rsp + kTamanoBajo]);
  a.or_(rdi, rcx);
  a.ligar(tamano);
  a.test(eax, kAtributoSoloLectura);
  a.jcc(Cc::e, escribible);
  // A read-only file becomes 0100444 and a read-only directory 040555.
  a.and_(esi, ~kBitsEscritura);
  a.ligar(escribible);
  a.test(rdi, rdi);
  a.jcc(Cc::s, no_admitido);
  // Last write time: seconds since 1970 rounded down, and the rest in ns.
  a.mov(rax, qword[rsp + kUltimaEscritura]);
  // A time with the top bit set is refused, so the subtraction below cannot overflow.
  a.test(rax, rax);
  a.jcc(Cc::s, no_admitido);
  a.mov(rcx, kIntervalos1601a1970);
  a.sub(rax, rcx);
  a.cqo();
  a.mov(ecx, kIntervalosPorSegundo);
  a.idiv(rcx);
  Local resto = a.local();
  // idiv rounds toward zero, so a time before 1970 can leave a negative remainder. One interval
  // before 1970 gives 0 and -1, corrected to second -1 and 9999999 intervals, or 999999900 ns.
  a.test(rdx, rdx);
  a.jcc(Cc::ns, resto);
  a.add(rdx, kIntervalosPorSegundo);
  a.dec(rax);
  a.ligar(resto);
  a.imul(rdx, rdx, 100);
  // These three values wait in the frame during xh_alloc, whose size argument takes edi; the mode
  // stays in rsi, so xh_alloc must leave rsi intact.
  a.mov(qword[rsp + kTemp0], rax);
  a.mov(qword[rsp + kTemp1], rdx);
  a.mov(qword[rsp + kTemp2], rdi);
  // A 32-byte header and six 16-byte slots: slot k has its value at 32 + 16k and its type at 40 +
  // 16k. The order is mode, size, -1, -1, seconds, nanoseconds.
  a.mov(edi, 128);
  a.call("xh_alloc");
  a.mov(rcx, qword[rsp + kTemp2]);
  a.mov(qword[rax + kCuenta], 6);
  a.mov(qword[rax + kCapacidad], 6);
  a.lea(rdx, rax + kSlotsInline);
  a.mov(qword[rax + kDatos], rdx);
  a.mov(qword[rax + 32], rsi);
  a.mov(qword[rax + 48], rcx);
  a.mov(qword[rax + 64], -1);
  a.mov(qword[rax + 80], -1);
  a.mov(rcx, qword[rsp + kTemp0]);
  a.mov(qword[rax + 96], rcx);
  a.mov(rcx, qword[rsp + kTemp1]);
  a.mov(qword[rax + 112], rcx);
  for (int k = 0; k < 6; ++k) a.mov(qword[rax + (40 + 16 * k)], int{kEntero});
  a.mov(edx, int{kArreglo});
  a.jmp(r.salida());
  a.ligar(no_admitido);
  devolver_entero(r, kNoAdmitido);
  r.terminar();
}

// Frame of w14c_listar: the attribute record, then WIN32_FIND_DATAW
// (592 bytes, cFileName at 44), the saved error and the result.
constexpr int32_t kDatosBusqueda = kPropio + 48;
constexpr int32_t kNombreHallado = kDatosBusqueda + 44;
constexpr int32_t kErrorGuardado = kDatosBusqueda + 592;
constexpr int32_t kResultado = kErrorGuardado + 8;

void emitir_listar(Ensamblador& a) {
  a.etiqueta("w14c_listar");
  Rutina r(a, 1, 768);
  // "*" and "?" are refused before the bytes are decoded.
  comprobar_ruta(r, 0, rsi);
  Local buscar = a.local(), comodin = a.local();
  // rsi points to the length, with the bytes from +8. The first byte is read before the length is
  // compared, so the loop relies on a path that is not empty.
  a.mov(rcx, qword[rsi]);
  a.xor_(eax, eax);
  a.ligar(buscar);
  a.cmp(byte[rsi + rax + 8], '*');
  a.jcc(Cc::e, comodin);
  a.cmp(byte[rsi + rax + 8], '?');
  a.jcc(Cc::e, comodin);
  a.inc(rax);
  a.cmp(rax, rcx);
  a.jcc(Cc::b, buscar);
  convertir_utf8(r, rsi, kEnScratch, kUnidadesListado);
  a.mov(rdi, rax);
  a.lea(rcx, etq(kPathScratch));
  a.mov(word[rcx + rax * 2], 0);
  atributos(r);
  Local no_directorio = a.local();
  a.test(dword[rsp + kDatosAtributos], kAtributoDirectorio);
  a.jcc(Cc::e, no_directorio);
  // Pattern: "*" after a separator or a bare drive, "\*" otherwise.
  Local estrella = a.local(), barra = a.local();
  a.lea(rcx, etq(kPathScratch));
  a.movzx(eax, word[rcx + rdi * 2 - 2]);
  a.cmp(eax, '/');
  a.jcc(Cc::e, estrella);
  a.cmp(eax, '\\');
  a.jcc(Cc::e, estrella);
  // Only a path of exactly two units ending in ':' counts as a bare drive: "C:" becomes "C:*", the
  // drive's current directory, while "C:\*" would list its root.
  a.cmp(rdi, 2);
  a.jcc(Cc::ne, barra);
  a.cmp(eax, ':');
  a.jcc(Cc::e, estrella);
  a.ligar(barra);
  a.mov(word[rcx + rdi * 2], '\\');
  a.inc(rdi);
  a.ligar(estrella);
  a.mov(word[rcx + rdi * 2], '*');
  a.mov(word[rcx + rdi * 2 + 2], 0);
  // rcx still holds path_scratch.
  a.lea(rdx, rsp + kDatosBusqueda);
  a.call_iat("iat_findfirst");
  Local abierto = a.local(), vacio = a.local();
  a.cmp(rax, -1);
  a.jcc(Cc::ne, abierto);
  a.call_iat("iat_lasterror");
  // No match at all counts as an empty directory, not an error, and gives an empty array.
  a.cmp(eax, kErrorFileNotFound);
  a.jcc(Cc::e, vacio);
  negar_codigo(a);
  devolver_rax_entero(r);
  a.ligar(vacio);
  a.mov(edi, 96);
  a.call("xh_alloc");
  a.mov(qword[rax + kCuenta], 0);
  a.mov(qword[rax + kCapacidad], kCapacidadMinima);
  a.lea(rdx, rax + kSlotsInline);
  a.mov(qword[rax + kDatos], rdx);
  a.mov(edx, int{kArreglo});
  a.jmp(r.salida());

  // rbx: the search handle; rdi: the names so far.
  a.ligar(abierto);
  a.mov(rbx, rax);
  // Room for all 4096 names is taken at once, 65568 bytes, so the array need not grow. Its count
  // stays 0 until the listing has ended well.
  a.mov(edi, 32 + 16 * kMaxNombres);
  a.call("xh_alloc");
  a.mov(qword[rax + kCuenta], 0);
  a.mov(qword[rax + kCapacidad], kMaxNombres);
  a.lea(rdx, rax + kSlotsInline);
  a.mov(qword[rax + kDatos], rdx);
  a.mov(qword[rsp + kResultado], rax);
  a.xor_(edi, edi);
  Local entrada = a.local(), siguiente = a.local(), demasiados = a.local();
  Local error = a.local(), cerrar_con_error = a.local();
  a.ligar(entrada);
  // "." and ".." are left out.
  Local nombre = a.local();
  // Drops only a name that is exactly "." or ".."; ".git" is kept at the second unit and "..." at
  // the third.
  a.movzx(eax, word[rsp + kNombreHallado]);
  a.cmp(eax, '.');
  a.jcc(Cc::ne, nombre);
  a.movzx(eax, word[rsp + kNombreHallado + 2]);
  a.test(eax, eax);
  a.jcc(Cc::e, siguiente);
  a.cmp(eax, '.');
  a.jcc(Cc::ne, nombre);
  a.movzx(eax, word[rsp + kNombreHallado + 4]);
  a.test(eax, eax);
  a.jcc(Cc::e, siguiente);
  a.ligar(nombre);
  // Tested before storing, so 4096 names pass and one more goes to demasiados.
  a.cmp(rdi, kMaxNombres);
  a.jcc(Cc::ae, demasiados);
  a.lea(rax, rsp + kNombreHallado);
  a.mov(qword[rsp + kTemp2], rax);
  // Two of the failure cases go to error rather than r.fallo(), because the search handle must be
  // closed before returning.
  utf16_a_cadena(r, 0, FallosTexto{a_local(error), kFatal, a_local(error)});
  a.mov(rcx, qword[rsp + kResultado]);
  a.mov(rdx, rdi);
  a.shl(rdx, 4);
  a.mov(qword[rcx + rdx + 32], rax);
  a.mov(qword[rcx + rdx + 40], int{kCadena});
  a.inc(rdi);
  a.ligar(siguiente);
  a.mov(rcx, rbx);
  a.lea(rdx, rsp + kDatosBusqueda);
  a.call_iat("iat_findnext");
  a.test(eax, eax);
  a.jcc(Cc::ne, entrada);
  a.call_iat("iat_lasterror");
  // iat_findnext returns zero at the end of the listing too; this code tells that end from a real
  // error.
  a.cmp(eax, kErrorNoMoreFiles);
  a.jcc(Cc::ne, cerrar_con_error);
  a.mov(rcx, rbx);
  a.call_iat("iat_findclose");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.mov(rax, qword[rsp + kResultado]);
  a.mov(qword[rax + kCuenta], rdi);
  a.mov(edx, int{kArreglo});
  a.jmp(r.salida());

  // After a failure the search is closed, whatever FindClose says, and the
  // code saved before is returned.
  Local cerrar = a.local();
  a.ligar(demasiados);
  // Stored without negar_codigo, as this constant is returned as it stands.
  a.mov(qword[rsp + kErrorGuardado], kDemasiadasEntradas);
  a.jmp(cerrar);
  a.ligar(error);
  // Read before iat_findclose, which may set a last error of its own.
  a.call_iat("iat_lasterror");
  a.ligar(cerrar_con_error);
  negar_codigo(a);
  a.mov(qword[rsp + kErrorGuardado], rax);
  a.ligar(cerrar);
  a.mov(rcx, rbx);
  a.call_iat("iat_findclose");
  a.mov(rax, qword[rsp + kErrorGuardado]);
  devolver_rax_entero(r);

  // This exit and the next are taken before a search is opened, so there is no handle to close.
  a.ligar(comodin);
  devolver_entero(r, kNombreInvalido);
  a.ligar(no_directorio);
  devolver_entero(r, kNoEsDirectorio);
  r.terminar();
}

}  // namespace

void emitir_w13_fs(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_fs(a);
}

void emitir_w14a_rename(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_rename(a);
}

void emitir_w14b_estado(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_estado(a);
}

void emitir_w14c_listar(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_listar(a);
}

}  // namespace zovezodid
