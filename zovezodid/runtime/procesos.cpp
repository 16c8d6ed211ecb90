#include "zovezodid/runtime/procesos.h"

#include "zovezodid/runtime/sistema_comun.h"
#include "zovezodid/runtime/tabla_descriptores.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;

namespace {

constexpr std::string_view kProcTable = "proc_table";
constexpr int64_t kEntradasProceso = 256;

using contexto::kLimitePila;  // from r14 = gc_meta

// Limits of a start: 64 arguments of at most 4095 bytes, at most 68608 bytes
// of programa and arguments counting one more for each, a command line of
// 32767 units and an attribute list of 1024 bytes.
constexpr int64_t kMaxArgumentos = 64;
constexpr int64_t kMaxBytesItem = 4095;
constexpr int64_t kMaxSuma = 68608;
constexpr int64_t kUnidadesLinea = 32767;
constexpr int64_t kMaxLista = 1024;
constexpr int64_t kMaxDescriptor = 2147483647;

// Windows constants.
constexpr int32_t kDuplicateSameAccess = 2;
constexpr int32_t kStartfUseStdHandles = 0x100;
constexpr int32_t kAtributoHandles = 0x20002;
constexpr int32_t kExtendedStartupInfo = 0x80000;
constexpr int32_t kQueryLimited = 0x1000;
constexpr int32_t kProcessTerminate = 1;
constexpr int32_t kEstadoMatado = 137;

// Frame of w17b_iniciar17.
constexpr int32_t kCopias = kPropio;              // handle copies made so far
constexpr int32_t kListaLista = kPropio + 8;      // 1 once the attribute list is initialised
constexpr int32_t kResultado = kPropio + 16;
constexpr int32_t kEntrada = kPropio + 24;        // address of the chosen proc_table entry
constexpr int32_t kSuma = kPropio + 32;
constexpr int32_t kTamanoLista = kPropio + 40;
constexpr int32_t kPosicion = kPropio + 48;       // where the command line goes on
constexpr int32_t kCopiasHandle = kPropio + 64;   // the three copies
constexpr int32_t kInfo = kCopiasHandle + 32;     // PROCESS_INFORMATION
constexpr int32_t kInicio = kInfo + 32;           // STARTUPINFOEXW
constexpr int32_t kTamanoInicio = 112;
constexpr int32_t kLista = kInicio + kTamanoInicio;
constexpr int32_t kArgumento = kLista + static_cast<int32_t>(kMaxLista);
constexpr int32_t kUnidadesArgumento = 4352;
constexpr int32_t kLinea = kArgumento + 2 * kUnidadesArgumento;
constexpr int32_t kMarcoIniciar = 81920;
static_assert(kLinea + 2 * (kUnidadesLinea + 1) <= kMarcoIniciar);
// The entry stack pointer may lie at most 16 + 8 + kMarcoIniciar above the
// frame's lowest byte.
constexpr int32_t kMargenIniciar = 81952;

// Offsets in STARTUPINFOEXW and PROCESS_INFORMATION.
constexpr int32_t kSiFlags = 60, kSiEntrada = 80, kSiSalida = 88, kSiError = 96, kSiLista = 104;
constexpr int32_t kPiProceso = 0, kPiHilo = 8, kPiId = 16;

// Arguments of w17b_iniciar17.
constexpr int kPrograma = 0, kArgumentos = 1, kEstandar = 2;

// rax = the process id in `pid` (an entero from 1 to 4294967295), or fatal.
void exigir_pid(Rutina& r, int k) {
  Ensamblador& a = r.a;
  exigir_etiqueta(r, k, kEntero);
  a.mov(rax, r.carga(k));
  a.test(rax, rax);
  a.jcc(Cc::le, "fatal");
  a.mov(rcx, rax);
  a.shr(rcx, 32);
  a.jcc(Cc::ne, "fatal");
}

// `entrada` = the first proc_table entry in use whose process id is rax,
// or the code goes to `ausente`. Changes rcx.
void buscar_hijo(Ensamblador& a, R64 entrada, Local ausente) {
  Local bucle = a.local(), siguiente = a.local(), hallada = a.local();
  a.lea(entrada, etq(kProcTable));
  a.lea(rcx, etq(kProcTable));
  a.add(rcx, kEntradasProceso * 16);
  a.ligar(bucle);
  a.cmp(entrada, rcx);
  a.jcc(Cc::ae, ausente);
  a.cmp(qword[entrada + 8], 0);
  a.jcc(Cc::e, siguiente);
  a.cmp(qword[entrada], rax);
  a.jcc(Cc::e, hallada);
  a.ligar(siguiente);
  a.add(entrada, 16);
  a.jmp(bucle);
  a.ligar(hallada);
}

// The internal subroutines of w17b_iniciar17, called with the frame's stack
// pointer 8 bytes lower.
struct Subrutinas {
  Local comprobar, convertir, citar;
};

// comprobar: rcx = the slot of an argument; it must be a cadena of at most
// 4095 bytes without a byte 0, or fatal. rax = its length; changes rdx, r8.
void emitir_comprobar(Ensamblador& a, Local entrada) {
  a.ligar(entrada);
  a.cmp(dword[rcx + 8], int{kCadena});
  a.jcc(Cc::ne, "fatal");
  a.mov(r8, qword[rcx]);
  a.mov(rax, qword[r8]);
  a.cmp(rax, kMaxBytesItem);
  a.jcc(Cc::a, "fatal");
  Local bucle = a.local(), fin = a.local();
  a.xor_(edx, edx);
  a.ligar(bucle);
  a.cmp(rdx, rax);
  a.jcc(Cc::ae, fin);
  a.cmp(byte[r8 + rdx + 8], 0);
  a.jcc(Cc::e, "fatal");
  a.inc(rdx);
  a.jmp(bucle);
  a.ligar(fin);
  a.ret();
}

// convertir: the cadena at rsi into UTF-16 at rdi, at most 4095 units and a
// 0 unit; invalid UTF-8 is fatal. Keeps rbx, rsi, rdi.
void emitir_convertir(Ensamblador& a, Local entrada) {
  constexpr int32_t kMarco = 56;  // shadow area, two stack arguments, alignment
  a.ligar(entrada);
  Local vacio = a.local(), fin = a.local();
  a.mov(r9, qword[rsi]);
  a.test(r9, r9);
  a.jcc(Cc::e, vacio);
  a.sub(rsp, kMarco);
  a.mov(qword[rsp + kArg5], rdi);
  a.mov(qword[rsp + kArg6], kUnidadesRuta);
  a.mov(ecx, kCpUtf8);
  a.mov(edx, kMbErrInvalidChars);
  a.lea(r8, rsi + 8);
  a.call_iat("iat_utf");
  a.add(rsp, kMarco);
  a.mov(eax, eax);
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
  a.jmp(fin);
  a.ligar(vacio);
  a.xor_(eax, eax);
  a.ligar(fin);
  a.mov(word[rdi + rax * 2], 0);
  a.ret();
}

// citar: appends the UTF-16 text at rsi (up to its 0 unit), quoted, to the
// command line at rdi. A unit beyond the line's 32767 goes to `largo` with
// the frame's stack pointer. rdi = the next free unit; changes rax, rcx,
// rsi, r10.
void emitir_citar(Ensamblador& a, Local entrada, Local largo) {
  Local desborde = a.local();
  auto poner = [&](auto unidad) {
    a.cmp(rdi, r10);
    a.jcc(Cc::ae, desborde);
    a.mov(word[rdi], unidad);
    a.add(rdi, 2);
  };
  // ecx backslashes; ecx becomes 0.
  auto barras = [&]() {
    Local bucle = a.local(), hecho = a.local();
    a.ligar(bucle);
    a.test(ecx, ecx);
    a.jcc(Cc::e, hecho);
    poner('\\');
    a.dec(ecx);
    a.jmp(bucle);
    a.ligar(hecho);
  };
  a.ligar(entrada);
  a.lea(r10, rsp + (8 + kLinea + 2 * kUnidadesLinea));
  poner('"');
  a.xor_(ecx, ecx);
  Local bucle = a.local(), no_barra = a.local(), otra = a.local(), fin = a.local();
  a.ligar(bucle);
  a.movzx(eax, word[rsi]);
  a.add(rsi, 2);
  a.cmp(eax, '\\');
  a.jcc(Cc::ne, no_barra);
  a.inc(ecx);
  a.jmp(bucle);
  a.ligar(no_barra);
  a.test(eax, eax);
  a.jcc(Cc::e, fin);
  a.cmp(eax, '"');
  a.jcc(Cc::ne, otra);
  a.add(ecx, ecx);
  a.inc(ecx);
  a.ligar(otra);
  barras();
  poner(ax);
  a.jmp(bucle);
  a.ligar(fin);
  a.add(ecx, ecx);
  barras();
  poner('"');
  a.ret();
  a.ligar(desborde);
  a.add(rsp, 8);
  a.jmp(largo);
}

void emitir_iniciar(Ensamblador& a) {
  a.etiqueta("w17b_iniciar17");
  a.lea(rax, rsp - kMargenIniciar);
  a.cmp(rax, qword[r14 + kLimitePila]);
  a.jcc(Cc::b, "fatal");
  Rutina r(a, 3, kMarcoIniciar);
  Subrutinas sub{a.local(), a.local(), a.local()};
  Local limpiar = a.local(), fallo = a.local(), largo = a.local(), lleno = a.local(), no_abierto = a.local();

  // Contract checks.
  exigir_etiqueta(r, kEstandar, kArreglo);
  exigir_etiqueta(r, kArgumentos, kArreglo);
  exigir_etiqueta(r, kPrograma, kCadena);
  a.mov(rax, r.carga(kEstandar));
  a.cmp(qword[rax], 3);
  a.jcc(Cc::ne, "fatal");
  a.mov(rcx, qword[rax + valores::kDatos]);
  for (int i = 0; i < 3; ++i) {
    Local bien = a.local();
    a.cmp(dword[rcx + (16 * i + 8)], int{kEntero});
    a.jcc(Cc::ne, "fatal");
    a.mov(rdx, qword[rcx + 16 * i]);
    a.cmp(rdx, -1);
    a.jcc(Cc::e, bien);
    a.cmp(rdx, kMaxDescriptor);
    a.jcc(Cc::a, "fatal");
    a.ligar(bien);
  }
  a.mov(rax, r.carga(kArgumentos));
  a.cmp(qword[rax], kMaxArgumentos);
  a.jcc(Cc::a, "fatal");
  comprobar_ruta(r, kPrograma, rsi);
  a.mov(rax, qword[rsi]);
  a.inc(rax);
  a.mov(qword[rsp + kSuma], rax);
  {
    Local bucle = a.local(), hecho = a.local();
    a.xor_(ebx, ebx);
    a.ligar(bucle);
    a.mov(rax, r.carga(kArgumentos));
    a.cmp(rbx, qword[rax]);
    a.jcc(Cc::ae, hecho);
    valores::direccion_slot(a, rcx, rax, rbx);
    a.call(sub.comprobar);
    a.lea(rax, rax + 1);
    a.add(rax, qword[rsp + kSuma]);
    a.mov(qword[rsp + kSuma], rax);
    a.cmp(rax, kMaxSuma);
    a.jcc(Cc::a, "fatal");
    a.inc(rbx);
    a.jmp(bucle);
    a.ligar(hecho);
  }

  // From here every way out goes through the clean-up.
  a.xor_(eax, eax);
  a.mov(qword[rsp + kCopias], rax);
  a.mov(qword[rsp + kListaLista], rax);

  // The program into path_scratch, then the command line.
  a.mov(rsi, r.carga(kPrograma));
  a.lea(rdi, etq(kPathScratch));
  a.call(sub.convertir);
  a.mov(rsi, rdi);
  a.lea(rdi, rsp + kLinea);
  a.call(sub.citar);
  {
    Local bucle = a.local(), hecho = a.local();
    a.xor_(ebx, ebx);
    a.ligar(bucle);
    a.mov(rax, r.carga(kArgumentos));
    a.cmp(rbx, qword[rax]);
    a.jcc(Cc::ae, hecho);
    valores::direccion_slot(a, rcx, rax, rbx);
    a.mov(rsi, qword[rcx]);
    a.mov(qword[rsp + kPosicion], rdi);
    a.lea(rdi, rsp + kArgumento);
    a.call(sub.convertir);
    a.mov(rdi, qword[rsp + kPosicion]);
    a.lea(r10, rsp + (kLinea + 2 * kUnidadesLinea));
    a.cmp(rdi, r10);
    a.jcc(Cc::ae, largo);
    a.mov(word[rdi], ' ');
    a.add(rdi, 2);
    a.lea(rsi, rsp + kArgumento);
    a.call(sub.citar);
    a.inc(rbx);
    a.jmp(bucle);
    a.ligar(hecho);
    a.mov(word[rdi], 0);
  }

  // A free proc_table entry.
  {
    Local bucle = a.local(), hallada = a.local();
    a.lea(rax, etq(kProcTable));
    a.lea(rcx, etq(kProcTable));
    a.add(rcx, kEntradasProceso * 16);
    a.ligar(bucle);
    a.cmp(rax, rcx);
    a.jcc(Cc::ae, lleno);
    a.cmp(qword[rax + 8], 0);
    a.jcc(Cc::e, hallada);
    a.add(rax, 16);
    a.jmp(bucle);
    a.ligar(hallada);
    a.mov(qword[rsp + kEntrada], rax);
  }

  // The three standard handles, each resolved and duplicated inheritable.
  {
    Local bucle = a.local(), propio = a.local(), tabla = a.local(), estandar = a.local(), duplicar = a.local();
    a.xor_(ebx, ebx);
    a.ligar(bucle);
    a.mov(rax, r.carga(kEstandar));
    a.mov(rax, qword[rax + valores::kDatos]);
    a.mov(rcx, rbx);
    a.shl(rcx, 4);
    a.mov(rsi, qword[rax + rcx]);
    a.cmp(rsi, -1);
    a.jcc(Cc::ne, propio);
    a.mov(rsi, rbx);
    a.ligar(propio);
    a.cmp(rsi, 256);
    a.jcc(Cc::ae, no_abierto);
    a.lea(rax, etq(kFdTable));
    a.mov(rax, qword[rax + rsi * 8]);
    a.cmp(rsi, 3);
    a.jcc(Cc::b, estandar);
    a.ligar(tabla);
    a.test(rax, rax);
    a.jcc(Cc::e, no_abierto);
    a.lea(rdx, rax - 1);
    a.jmp(duplicar);
    a.ligar(estandar);
    a.test(rax, rax);
    a.jcc(Cc::ne, no_abierto);
    a.mov(ecx, -10);
    a.sub(ecx, esi);
    a.call_iat("iat_get");
    a.test(rax, rax);
    a.jcc(Cc::e, no_abierto);
    a.cmp(rax, -1);
    a.jcc(Cc::e, no_abierto);
    a.mov(rdx, rax);
    a.ligar(duplicar);
    a.mov(rcx, -1);
    a.mov(r8, -1);
    a.lea(r9, rsp + kCopiasHandle);
    a.lea(r9, r9 + rbx * 8);
    a.mov(qword[rsp + kArg5], 0);
    a.mov(qword[rsp + kArg6], 1);
    a.mov(qword[rsp + kArg7], kDuplicateSameAccess);
    a.call_iat("iat_duplicate");
    a.test(eax, eax);
    a.jcc(Cc::e, fallo);
    a.inc(rbx);
    a.mov(qword[rsp + kCopias], rbx);
    a.cmp(rbx, 3);
    a.jcc(Cc::b, bucle);
  }

  // STARTUPINFOEXW.
  a.lea(rdi, rsp + kInicio);
  a.xor_(eax, eax);
  a.mov(ecx, kTamanoInicio / 8);
  a.rep_stosq();
  a.mov(dword[rsp + kInicio], kTamanoInicio);
  a.mov(dword[rsp + (kInicio + kSiFlags)], kStartfUseStdHandles);
  for (int i = 0; i < 3; ++i) {
    a.mov(rax, qword[rsp + (kCopiasHandle + 8 * i)]);
    a.mov(qword[rsp + (kInicio + kSiEntrada + 8 * i)], rax);
  }
  a.lea(rax, rsp + kLista);
  a.mov(qword[rsp + (kInicio + kSiLista)], rax);

  // The attribute list: its size, then the list itself.
  a.mov(qword[rsp + kTamanoLista], 0);
  a.xor_(ecx, ecx);
  a.mov(edx, 1);
  a.xor_(r8d, r8d);
  a.lea(r9, rsp + kTamanoLista);
  a.call_iat("iat_attrinit");
  a.mov(rax, qword[rsp + kTamanoLista]);
  a.test(rax, rax);
  a.jcc(Cc::e, fallo);
  a.cmp(rax, kMaxLista);
  a.jcc(Cc::a, largo);
  a.lea(rcx, rsp + kLista);
  a.mov(edx, 1);
  a.xor_(r8d, r8d);
  a.lea(r9, rsp + kTamanoLista);
  a.call_iat("iat_attrinit");
  a.test(eax, eax);
  a.jcc(Cc::e, fallo);
  a.mov(qword[rsp + kListaLista], 1);
  a.lea(rcx, rsp + kLista);
  a.xor_(edx, edx);
  a.mov(r8d, kAtributoHandles);
  a.lea(r9, rsp + kCopiasHandle);
  a.mov(qword[rsp + kArg5], 24);
  a.mov(qword[rsp + kArg6], 0);
  a.mov(qword[rsp + kArg7], 0);
  a.call_iat("iat_attrupdate");
  a.test(eax, eax);
  a.jcc(Cc::e, fallo);

  // The child.
  a.lea(rcx, etq(kPathScratch));
  a.lea(rdx, rsp + kLinea);
  a.xor_(r8d, r8d);
  a.xor_(r9d, r9d);
  a.mov(qword[rsp + kArg5], 1);
  a.mov(qword[rsp + kArg6], kExtendedStartupInfo);
  a.mov(qword[rsp + kArg7], 0);
  a.mov(qword[rsp + kArg8], 0);
  a.lea(rax, rsp + kInicio);
  a.mov(qword[rsp + (kArg8 + 8)], rax);
  a.lea(rax, rsp + kInfo);
  a.mov(qword[rsp + (kArg8 + 16)], rax);
  a.call_iat("iat_createproc");
  a.test(eax, eax);
  a.jcc(Cc::e, fallo);
  a.mov(rcx, qword[rsp + kEntrada]);
  a.mov(eax, dword[rsp + (kInfo + kPiId)]);
  a.mov(qword[rcx], rax);
  a.mov(qword[rsp + kResultado], rax);
  a.mov(rax, qword[rsp + (kInfo + kPiProceso)]);
  a.mov(qword[rcx + 8], rax);
  a.mov(rcx, qword[rsp + (kInfo + kPiHilo)]);
  a.call_iat("iat_close");

  // Clean-up: the list, then the copies, the last one first.
  {
    Local sin_lista = a.local(), bucle = a.local(), hecho = a.local();
    a.ligar(limpiar);
    a.cmp(qword[rsp + kListaLista], 0);
    a.jcc(Cc::e, sin_lista);
    a.lea(rcx, rsp + kLista);
    a.call_iat("iat_attrdelete");
    a.ligar(sin_lista);
    a.ligar(bucle);
    a.mov(rbx, qword[rsp + kCopias]);
    a.test(rbx, rbx);
    a.jcc(Cc::e, hecho);
    a.dec(rbx);
    a.mov(qword[rsp + kCopias], rbx);
    a.lea(rcx, rsp + kCopiasHandle);
    a.mov(rcx, qword[rcx + rbx * 8]);
    a.call_iat("iat_close");
    a.jmp(bucle);
    a.ligar(hecho);
    a.mov(rax, qword[rsp + kResultado]);
    devolver_rax_entero(r);
  }

  a.ligar(fallo);
  a.call_iat("iat_lasterror");
  negar_codigo(a);
  a.mov(qword[rsp + kResultado], rax);
  a.jmp(limpiar);
  for (auto [l, codigo] : {std::pair{largo, kNombreLargo}, std::pair{lleno, kSinEntradaLibre},
                           std::pair{no_abierto, kNoAbierto}}) {
    a.ligar(l);
    a.mov(qword[rsp + kResultado], codigo);
    a.jmp(limpiar);
  }

  emitir_comprobar(a, sub.comprobar);
  emitir_convertir(a, sub.convertir);
  emitir_citar(a, sub.citar, largo);
  r.terminar();
}

void emitir_esperar(Ensamblador& a) {
  a.etiqueta("w17b_esperar17");
  Rutina r(a, 1, kMarcoBasico);
  Local ausente = a.local();
  exigir_pid(r, 0);
  buscar_hijo(a, rbx, ausente);
  a.mov(rcx, qword[rbx + 8]);
  a.mov(edx, -1);
  a.call_iat("iat_waitproc");
  a.test(eax, eax);
  a.jcc(Cc::ne, r.fallo());
  a.mov(dword[rsp + kTemp0], 0);
  a.mov(rcx, qword[rbx + 8]);
  a.lea(rdx, rsp + kTemp0);
  a.call_iat("iat_exitcode");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.mov(rcx, qword[rbx + 8]);
  a.call_iat("iat_close");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.xor_(eax, eax);
  a.mov(qword[rbx], rax);
  a.mov(qword[rbx + 8], rax);
  a.movzx(eax, byte[rsp + kTemp0]);
  devolver_rax_entero(r);
  cola_no_abierto(r, ausente);
  r.terminar();
}

}  // namespace

void emitir_w17b_procesos(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_iniciar(a);
  emitir_esperar(a);
}

void emitir_w17c_tuberia(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  a.etiqueta("w17c_tuberia");
  Rutina r(a, 0, kMarcoBasico);
  Local lleno = a.local();
  // rsi: the read end's descriptor, rbx: the write end's, rdi: the arreglo.
  a.mov(esi, 3);
  descriptor_libre(a, rsi, a_local(lleno));
  a.lea(rbx, rsi + 1);
  descriptor_libre(a, rbx, a_local(lleno));
  valores::emitir_arreglo_fijo(a, 2, rdi, rax);
  valores::guardar_slot(a, rdi, 0, rsi, kEntero);
  valores::guardar_slot(a, rdi, 1, rbx, kEntero);
  a.lea(rcx, rsp + kTemp0);
  a.lea(rdx, rsp + kTemp1);
  a.xor_(r8d, r8d);
  a.xor_(r9d, r9d);
  a.call_iat("iat_pipe");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.lea(rcx, etq(kFdTable));
  a.mov(rax, qword[rsp + kTemp0]);
  a.inc(rax);
  a.mov(qword[rcx + rsi * 8], rax);
  a.mov(rax, qword[rsp + kTemp1]);
  a.inc(rax);
  a.mov(qword[rcx + rbx * 8], rax);
  a.mov(rax, rdi);
  a.mov(edx, int{kArreglo});
  a.jmp(r.salida());
  a.ligar(lleno);
  devolver_entero(r, kSinEntradaLibre);
  r.terminar();
}

void emitir_w17d_senal(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  a.etiqueta("w17d_senal");
  Rutina r(a, 2, kMarcoBasico);
  Local no_admitida = a.local(), abrir = a.local(), cerrar = a.local(), hecho = a.local();
  exigir_etiqueta(r, 1, kEntero);
  exigir_pid(r, 0);
  a.mov(rdi, rax);
  a.mov(rax, r.carga(1));
  a.cmp(rax, 64);
  a.jcc(Cc::a, "fatal");
  // rsi: the signal, edx: the access it asks for.
  a.mov(rsi, rax);
  a.mov(edx, kQueryLimited);
  a.test(rax, rax);
  a.jcc(Cc::e, abrir);
  a.mov(edx, kProcessTerminate);
  a.cmp(rax, 9);
  a.jcc(Cc::ne, no_admitida);
  a.ligar(abrir);
  a.mov(ecx, edx);
  a.xor_(edx, edx);
  a.mov(r8, rdi);
  a.call_iat("iat_openproc");
  a.test(rax, rax);
  a.jcc(Cc::e, r.fallo());
  // rbx: the handle, rdi: the code to return.
  a.mov(rbx, rax);
  a.xor_(edi, edi);
  a.test(rsi, rsi);
  a.jcc(Cc::e, cerrar);
  a.mov(rcx, rbx);
  a.mov(edx, kEstadoMatado);
  a.call_iat("iat_terminateproc");
  a.test(eax, eax);
  a.jcc(Cc::ne, cerrar);
  a.call_iat("iat_lasterror");
  negar_codigo(a);
  a.mov(rdi, rax);
  a.ligar(cerrar);
  a.mov(rcx, rbx);
  a.call_iat("iat_close");
  a.test(eax, eax);
  a.jcc(Cc::ne, hecho);
  a.test(rdi, rdi);
  a.jcc(Cc::ne, hecho);
  a.call_iat("iat_lasterror");
  negar_codigo(a);
  a.mov(rdi, rax);
  a.ligar(hecho);
  a.mov(rax, rdi);
  devolver_rax_entero(r);
  a.ligar(no_admitida);
  devolver_entero(r, kNoAdmitido);
  r.terminar();
}

void emitir_w110n_senal_hijo(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  a.etiqueta("w110n_senal_hijo");
  // Everything that is not a signal 0 or 9 to a child goes to w17d_senal
  // with the stack as it came.
  a.cmp(dword[rsp + 16], int{kEntero});
  a.jcc(Cc::ne, "w17d_senal");
  a.cmp(dword[rsp + 32], int{kEntero});
  a.jcc(Cc::ne, "w17d_senal");
  a.mov(rax, qword[rsp + 24]);
  a.test(rax, rax);
  a.jcc(Cc::le, "w17d_senal");
  a.mov(rcx, rax);
  a.shr(rcx, 32);
  a.jcc(Cc::ne, "w17d_senal");
  Local probar = a.local(), matar = a.local(), ajeno = a.local();
  a.mov(rdx, qword[rsp + 8]);
  a.test(rdx, rdx);
  a.jcc(Cc::e, probar);
  a.cmp(rdx, 9);
  a.jcc(Cc::ne, "w17d_senal");
  a.ligar(probar);
  buscar_hijo(a, r8, ajeno);
  a.test(rdx, rdx);
  a.jcc(Cc::ne, matar);
  a.xor_(eax, eax);
  a.mov(edx, int{kEntero});
  a.ret();
  a.ligar(ajeno);
  a.jmp("w17d_senal");
  a.ligar(matar);
  Rutina r(a, 2, 32);
  a.mov(rcx, qword[r8 + 8]);
  a.mov(edx, kEstadoMatado);
  a.call_iat("iat_terminateproc");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  devolver_entero(r, 0);
  r.terminar();
}

}  // namespace zovezodid
