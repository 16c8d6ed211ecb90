#include "zovezodid/runtime/descriptores.h"

#include <array>

#include "zovezodid/runtime/sistema_comun.h"
#include "zovezodid/runtime/tabla_descriptores.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;

namespace {

constexpr int32_t kFileTypeDisk = 1;
constexpr int32_t kErrorHandleEof = 38;
constexpr int32_t kErrorBrokenPipe = 109;

// Open modes: desired access and creation disposition of CreateFileW.
struct ModoApertura {
  uint32_t acceso;
  uint32_t disposicion;
};
constexpr std::array<ModoApertura, 5> kModos{{
    {0x80000000, 3},  // read an existing file: GENERIC_READ, OPEN_EXISTING
    {0x40000000, 2},  // write, created or emptied: GENERIC_WRITE, CREATE_ALWAYS
    {0xC0000000, 3},  // read and write an existing file: OPEN_EXISTING
    {0x00000004, 4},  // append: FILE_APPEND_DATA, OPEN_ALWAYS
    {0x40000000, 1},  // a new file: GENERIC_WRITE, CREATE_NEW
}};
constexpr int32_t kCompartir = 7;  // FILE_SHARE_READ | WRITE | DELETE
constexpr int32_t kAtributoNormal = 0x80;

constexpr int64_t kMaxLectura = 0x100000;
constexpr int64_t kMaxEscritura = 0xFFFFFFFF;

// Frames: the shared words of sistema_comun.h, then the routine's own.
constexpr int32_t kMarcoAbrir = 96;
constexpr int32_t kMarcoLeer = 128;
constexpr int32_t kMarcoPosicionar = 112;
constexpr int32_t kOperacion = kPropio;    // 0 read / seek, 1 write / flush
constexpr int32_t kCuenta = kPropio + 8;   // bytes moved, or the new position

// edx = access and ecx = disposition of the mode in rdi (0 to 4).
void acceso_del_modo(Ensamblador& a) {
  Local listo = a.local();
  for (size_t k = 0; k < kModos.size(); ++k) {
    const bool ultimo = k + 1 == kModos.size();  // the mode was checked before
    Local otro = a.local();
    if (!ultimo) {
      a.cmp(edi, static_cast<int64_t>(k));
      a.jcc(Cc::ne, otro);
    }
    a.mov(edx, static_cast<int64_t>(kModos[k].acceso));
    a.mov(ecx, static_cast<int64_t>(kModos[k].disposicion));
    if (!ultimo) {
      a.jmp(listo);
      a.ligar(otro);
    }
  }
  a.ligar(listo);
}

// Descriptor lookup of argument k into rbx (number) and rsi (handle): -6
// for a number that names nothing open, the negated error for
// INVALID_HANDLE_VALUE.
void buscar(Rutina& r, Rutina& salida, int k, Local no_abierto) {
  resolver_descriptor(r, k, rbx, rsi, SaltosDescriptor{a_local(no_abierto), std::nullopt, a_local(salida.fallo())});
}

void emitir_abrir_cerrar(Ensamblador& a) {
  a.etiqueta("w15b_abrir");
  Rutina r(a, 2, kMarcoAbrir);
  Local lleno = a.local(), no_disco = a.local(), no_abierto = a.local();
  exigir_entero_hasta(r, 1, rdi, static_cast<int64_t>(kModos.size() - 1));
  convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
  a.mov(ebx, 3);
  descriptor_libre(a, rbx, a_local(lleno));
  // CreateFileW(path_scratch, access, share, NULL, disposition, normal, NULL)
  acceso_del_modo(a);
  a.mov(qword[rsp + kArg5], rcx);
  a.mov(qword[rsp + kArg6], kAtributoNormal);
  a.mov(qword[rsp + kArg7], 0);
  a.lea(rcx, etq(kPathScratch));
  a.mov(r8d, kCompartir);
  a.xor_(r9d, r9d);
  a.call_iat("iat_open");
  a.cmp(rax, -1);
  a.jcc(Cc::e, r.fallo());
  a.mov(rsi, rax);
  a.mov(rcx, rax);
  a.call_iat("iat_filetype");
  a.cmp(eax, kFileTypeDisk);
  a.jcc(Cc::ne, no_disco);
  a.lea(rax, etq(kFdTable));
  a.lea(rcx, rsi + 1);
  a.mov(qword[rax + rbx * 8], rcx);
  a.mov(rax, rbx);
  devolver_rax_entero(r);
  a.ligar(no_disco);
  a.mov(rcx, rsi);
  a.call_iat("iat_close");
  devolver_entero(r, kNoAdmitido);
  a.ligar(lleno);
  devolver_entero(r, kSinEntradaLibre);

  // w15b_cerrar(d) shares the exit and the failure tail of w15b_abrir.
  a.etiqueta("w15b_cerrar");
  Rutina c(a, 1, kMarcoAbrir);
  buscar(c, r, 0, no_abierto);
  a.mov(rcx, rsi);
  a.call_iat("iat_close");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  // A file's entry becomes free, a standard descriptor's is marked closed.
  a.xor_(eax, eax);
  a.cmp(rbx, 3);
  a.setcc(Cc::b, al);
  a.lea(rcx, etq(kFdTable));
  a.mov(qword[rcx + rbx * 8], rax);
  devolver_entero(r, 0);
  cola_no_abierto(r, no_abierto);
  r.terminar();
}

void emitir_leer_escribir(Ensamblador& a) {
  Local cuerpo = a.local();
  a.etiqueta("w15c_leer");
  {
    Rutina l(a, 2, kMarcoLeer);
    exigir_etiqueta(l, 1, kEntero);
    a.mov(rax, l.carga(1));
    a.cmp(rax, kMaxLectura);
    a.jcc(Cc::a, "fatal");
    a.mov(qword[rsp + kOperacion], 0);
    a.jmp(cuerpo);
  }
  a.etiqueta("w15c_escribir");
  Rutina r(a, 2, kMarcoLeer);
  Local no_abierto = a.local(), escribir = a.local(), leido = a.local(), fin_archivo = a.local();
  exigir_etiqueta(r, 1, kCadena);
  a.mov(rax, r.carga(1));
  a.mov(rcx, kMaxEscritura);
  a.cmp(qword[rax], rcx);
  a.jcc(Cc::a, "fatal");
  a.mov(qword[rsp + kOperacion], 1);
  a.ligar(cuerpo);
  buscar(r, r, 0, no_abierto);
  a.mov(qword[rsp + kCuenta], 0);
  a.mov(qword[rsp + kArg5], 0);
  a.cmp(qword[rsp + kOperacion], 0);
  a.jcc(Cc::ne, escribir);
  // A cadena of length 0 with room for maximo bytes, filled by one ReadFile.
  a.mov(rdi, r.carga(1));
  a.add(rdi, 8);
  a.call("xh_alloc");
  a.mov(rdi, rax);
  a.mov(qword[rax], 0);
  a.mov(rcx, rsi);
  a.lea(rdx, rax + 8);
  a.mov(r8, r.carga(1));
  a.lea(r9, rsp + kCuenta);
  a.call_iat("iat_read");
  a.test(eax, eax);
  a.jcc(Cc::ne, leido);
  a.call_iat("iat_lasterror");
  a.cmp(eax, kErrorBrokenPipe);
  a.jcc(Cc::e, fin_archivo);
  a.cmp(eax, kErrorHandleEof);
  a.jcc(Cc::e, fin_archivo);
  negar_codigo(a);
  devolver_rax_entero(r);
  a.ligar(fin_archivo);
  a.mov(qword[rsp + kCuenta], 0);
  a.ligar(leido);
  a.mov(eax, dword[rsp + kCuenta]);
  a.cmp(rax, r.carga(1));
  a.jcc(Cc::a, "fatal");
  a.mov(qword[rdi], rax);
  a.mov(rax, rdi);
  a.mov(edx, int{kCadena});
  a.jmp(r.salida());
  // One WriteFile of the whole text; the count may be short.
  a.ligar(escribir);
  a.mov(rdi, r.carga(1));
  a.mov(rcx, rsi);
  a.lea(rdx, rdi + 8);
  a.mov(r8d, dword[rdi]);
  a.lea(r9, rsp + kCuenta);
  a.call_iat("iat_write");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.mov(eax, dword[rsp + kCuenta]);
  a.cmp(rax, qword[rdi]);
  a.jcc(Cc::a, "fatal");
  devolver_rax_entero(r);
  cola_no_abierto(r, no_abierto);
  r.terminar();
}

void emitir_posicionar_sincronizar(Ensamblador& a) {
  Local cuerpo = a.local(), no_abierto = a.local();
  a.etiqueta("w15d_posicionar");
  Rutina r(a, 3, kMarcoPosicionar);
  exigir_etiqueta(r, 2, kEntero);
  a.cmp(r.carga(2), 2);
  a.jcc(Cc::a, "fatal");
  exigir_etiqueta(r, 1, kEntero);
  exigir_etiqueta(r, 0, kEntero);
  buscar(r, r, 0, no_abierto);
  // The offset and the origin go to the frame, where the shared body finds
  // them whichever routine entered it.
  a.mov(rax, r.carga(1));
  a.mov(qword[rsp + kTemp0], rax);
  a.mov(rax, r.carga(2));
  a.mov(qword[rsp + kTemp1], rax);
  a.mov(qword[rsp + kOperacion], 0);
  a.jmp(cuerpo);

  a.etiqueta("w15d_sincronizar");
  {
    Rutina s(a, 1, kMarcoPosicionar);
    buscar(s, r, 0, no_abierto);
    a.mov(qword[rsp + kOperacion], 1);
  }
  a.ligar(cuerpo);
  Local sincronizar = a.local();
  a.cmp(qword[rsp + kOperacion], 0);
  a.jcc(Cc::ne, sincronizar);
  a.mov(rcx, rsi);
  a.call_iat("iat_filetype");
  a.cmp(eax, kFileTypeDisk);
  Local disco = a.local();
  a.jcc(Cc::e, disco);
  devolver_entero(r, kSinError);
  a.ligar(disco);
  Local buscar_posicion = a.local();
  a.cmp(qword[rsp + kTemp1], 0);
  a.jcc(Cc::ne, buscar_posicion);
  a.cmp(qword[rsp + kTemp0], 0);
  a.jcc(Cc::ge, buscar_posicion);
  devolver_entero(r, kPosicionNegativa);
  a.ligar(buscar_posicion);
  // SetFilePointerEx(handle, offset, &new position, origin)
  a.mov(rcx, rsi);
  a.mov(rdx, qword[rsp + kTemp0]);
  a.lea(r8, rsp + kCuenta);
  a.mov(r9d, dword[rsp + kTemp1]);
  a.call_iat("iat_seek");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.mov(rax, qword[rsp + kCuenta]);
  devolver_rax_entero(r);
  a.ligar(sincronizar);
  a.mov(rcx, rsi);
  a.call_iat("iat_flush");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  devolver_entero(r, 0);
  cola_no_abierto(r, no_abierto);
  r.terminar();
}

}  // namespace

void emitir_w15b_abrir(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_abrir_cerrar(a);
}

void emitir_w15c_leer(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_leer_escribir(a);
}

void emitir_w15d_posicionar(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_posicionar_sincronizar(a);
}

}  // namespace zovezodid
