/*
 * Emits the x64 routines that wait for sockets and descriptors, switch blocking mode, allow
 * address reuse, shut connections down and read a socket's pending error. Arguments lie on the
 * stack, value and type tag; results come back in rax with the tag in edx. Numbers from
 * kPrimerSocket on lead to the socket table, lower ones to fd_table. The refusal marks are shared:
 * the error routine sets them, a new connect or a successful close clears them, so one refusal is
 * reported once. The pipe helpers take registers instead and serve the waiting and mode routines.
 */
#include "zovezodid/runtime/sockets_modos.h"

#include "zovezodid/runtime/sistema_comun.h"
#include "zovezodid/runtime/tabla_descriptores.h"
#include "zovezodid/runtime/tabla_sockets.h"
#include "zovezodid/tabla_importaciones.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;

namespace {

// Winsock and KERNEL32 constants.
constexpr int32_t kSolSocket = 0xFFFF;
constexpr int32_t kSoReuseAddr = 4;
constexpr int32_t kSoError = 0x1007;
constexpr uint32_t kFionbio = 0x8004667E;
constexpr int32_t kConexionRechazada = 10061;
constexpr int32_t kTuberiaRota = 109;
constexpr int32_t kHandleInvalido = 6;
constexpr int32_t kTipoDesconocido = 0;
constexpr int32_t kTipoDisco = 1;
constexpr int32_t kTipoTuberia = 3;

// Readiness flags of an element.
constexpr int32_t kColgado = 16;
// Each flag is a bit of its own, so an element can report several at once.
constexpr int32_t kInvalido = 32;

// WSAPoll events asked for.
constexpr int32_t kPollLectura = 0x0300;    // POLLRDNORM | POLLRDBAND
constexpr int32_t kPollEscritura = 0x0010;  // POLLWRNORM

// Returned events and the flags they add.
struct EventoPoll {
  int32_t evento, bandera;
};
// A row applies when any bit of its mask is set, so either read bit gives flag 1.
constexpr EventoPoll kEventosDevueltos[] = {
    {kPollLectura, 1},    // readable
    {kPollEscritura, 4},  // writable
    {0x0001, 8},          // POLLERR: error
    {0x0002, kColgado},   // POLLHUP: hang-up
    {0x0004, kInvalido},  // POLLNVAL: invalid
};


// Clears the refusal mark of the number in `numero` when it is 256..511;
// any other number goes to `fin`. Changes `indice` and `tabla`.
void borrar_marca(Ensamblador& a, R64 numero, R64 indice, R64 tabla, Local fin) {
  // Numbers below 256 wrap to huge unsigned values, so one compare covers both ends: 300 gives
  // index 44, 5 goes to `fin`.
  a.lea(indice, numero - kPrimerSocket);
  a.cmp(indice, kEntradasSocket - 1);
  a.jcc(Cc::a, fin);
  a.lea(tabla, etq(kSocketRefused));
  a.mov(byte[tabla + indice], 0);
}

}  // namespace

// Sorts the elements in one pass: sockets are gathered for a single WSAPoll, descriptors get their
// flags at once. The result is an arreglo with one flags integer per element, in the order of the
// argument.
void emitir_w110n_esperar_sockets(BufferCodigo& b) {
  // Frame: the poll set (256 WSAPOLLFD of 16 bytes), beside each entry the
  // index of its element (32 bits), and one flags word per element.
  constexpr int32_t kPoll = kPropio;
  // Needed because descriptors take no poll entry: for the elements 5, 256, 300, poll entries 0
  // and 1 belong to elements 1 and 2.
  constexpr int32_t kIndices = kPoll + 16 * 256;
  constexpr int32_t kFlags = kIndices + 4 * 256;
  constexpr int32_t kMarco = kFlags + 8 * 256;
  // The three areas take 4096 + 1024 + 2048 = 7168 bytes; 1536 remain for everything else on the
  // stack.
  constexpr int32_t kPilaNecesaria = 8704;
  // Becomes 1 once some element has its answer, so that the poll does not wait.
  constexpr int32_t kInmediato = kTemp0;
  constexpr int32_t kPedidos = kTemp1;
  constexpr int32_t kHandle = kTemp2;

  Ensamblador a(b);
  a.etiqueta("w110n_esperar_sockets");
  // Arguments: descriptors (0), events (1), timeout (2).
  Local timeout_ok = a.local();
  // No frame exists yet: the return address is at rsp, the last argument has its value at 8 and
  // its tag at 16, and each earlier argument lies 16 bytes higher.
  a.cmp(dword[rsp + 16], int{kEntero});
  a.jcc(Cc::ne, "fatal");
  a.mov(rax, qword[rsp + 8]);
  a.cmp(rax, -1);
  a.jcc(Cc::e, timeout_ok);
  // Unsigned, so negative values other than -1 are refused too. The limit is one day in
  // milliseconds; -1 waits without end.
  a.cmp(rax, 86400000);
  a.jcc(Cc::a, "fatal");
  a.ligar(timeout_ok);
  a.cmp(dword[rsp + 32], int{kEntero});
  a.jcc(Cc::ne, "fatal");
  Local eventos_ok = a.local();
  a.mov(rax, qword[rsp + 24]);
  // 1 asks for reading, 4 for writing, 5 for both.
  a.cmp(rax, 1);
  a.jcc(Cc::e, eventos_ok);
  a.cmp(rax, 4);
  a.jcc(Cc::e, eventos_ok);
  a.cmp(rax, 5);
  a.jcc(Cc::ne, "fatal");
  a.ligar(eventos_ok);
  a.cmp(dword[rsp + 48], int{kArreglo});
  a.jcc(Cc::ne, "fatal");
  a.mov(rax, qword[rsp + 40]);
  a.mov(rax, qword[rax]);
  // A count of 0 wraps to the largest value and fails the compare below.
  a.dec(rax);
  a.cmp(rax, 255);  // 1 to 256 elements
  a.jcc(Cc::a, "fatal");
  a.lea(rax, rsp - kPilaNecesaria);
  // Tested before the frame is taken; the lowest address allowed for the stack is read from r14 -
  // 0x38.
  a.cmp(rax, qword[r14 - 0x38]);
  a.jcc(Cc::b, "fatal");

  Rutina r(a, 3, kMarco);
  // rbx = the arreglo, rsi = the element, rdi = entries in the poll set.
  a.mov(rbx, r.carga(0));
  // Every element an entero from 0 to 2147483647, before any is looked at.
  {
    Local bucle = a.local();
    // A slot is 16 bytes, value then tag. The count is at least 1 by now, so the loop can test at
    // its end.
    a.mov(rcx, qword[rbx + valores::kDatos]);
    a.mov(rdx, qword[rbx]);
    a.ligar(bucle);
    a.cmp(dword[rcx + 8], int{kEntero});
    a.jcc(Cc::ne, "fatal");
    a.cmp(qword[rcx], kMaxNumeroSocket);
    a.jcc(Cc::a, "fatal");
    a.add(rcx, 16);
    a.dec(rdx);
    a.jcc(Cc::ne, bucle);
  }
  // The poll events asked for.
  {
    Local sin_lectura = a.local(), sin_escritura = a.local();
    // Events 5 give 0x0310. The upper half of rax stays 0, which later clears revents together
    // with the store of events.
    a.xor_(eax, eax);
    a.mov(rcx, r.carga(1));
    a.test(ecx, 1);
    a.jcc(Cc::e, sin_lectura);
    a.or_(eax, kPollLectura);
    a.ligar(sin_lectura);
    a.test(ecx, 4);
    a.jcc(Cc::e, sin_escritura);
    a.or_(eax, kPollEscritura);
    a.ligar(sin_escritura);
    a.mov(qword[rsp + kPedidos], rax);
  }
  a.mov(qword[rsp + kInmediato], 0);
  a.xor_(esi, esi);
  a.xor_(edi, edi);

  Local elemento = a.local(), siguiente = a.local(), invalido = a.local(), descriptor = a.local();
  Local estandar = a.local(), tipo = a.local(), no_disco = a.local(), no_admitido = a.local();
  Local inmediato = a.local(), fin_elementos = a.local(), negativo = a.local();
  a.ligar(elemento);
  a.mov(qword[rsp + rsi * 8 + kFlags], 0);
  valores::direccion_slot(a, rax, rbx, rsi);
  a.mov(rax, qword[rax]);
  a.cmp(rax, kPrimerSocket);
  a.jcc(Cc::b, descriptor);
  // A socket number: into the poll set.
  a.sub(rax, kPrimerSocket);
  a.cmp(rax, kEntradasSocket - 1);
  a.jcc(Cc::a, invalido);
  a.lea(rcx, etq(kSocketTable));
  a.mov(rax, qword[rcx + rax * 8]);
  // An entry of 0 is a free place; otherwise the handle is the entry minus 1.
  a.test(rax, rax);
  a.jcc(Cc::e, invalido);
  a.dec(rax);
  a.mov(rcx, rdi);
  // A WSAPOLLFD is 16 bytes: the handle at 0, events at 8, revents at 10.
  a.shl(rcx, 4);
  a.mov(qword[rsp + rcx + kPoll], rax);
  a.mov(rax, qword[rsp + kPedidos]);
  a.mov(dword[rsp + rcx + (kPoll + 8)], eax);  // events, and revents 0
  a.mov(dword[rsp + rdi * 4 + kIndices], esi);
  a.inc(edi);
  a.jmp(siguiente);

  a.ligar(invalido);
  // Runs on into `inmediato`: an invalid element is already an answer, so the call must not wait
  // for the others.
  a.mov(qword[rsp + rsi * 8 + kFlags], kInvalido);
  a.ligar(inmediato);
  a.mov(qword[rsp + kInmediato], 1);
  a.jmp(siguiente);

  // A descriptor of fd_table.
  a.ligar(descriptor);
  a.lea(rcx, etq(kFdTable));
  a.mov(rdx, qword[rcx + rax * 8]);
  // Descriptors 0 to 2 read their entry the other way round: 0 means the standard handle of the
  // process is in use, anything else is reported as invalid. From 3 on, 0 is invalid and the
  // handle is the entry minus 1.
  a.cmp(rax, 3);
  a.jcc(Cc::b, estandar);
  a.test(rdx, rdx);
  a.jcc(Cc::e, invalido);
  a.lea(rcx, rdx - 1);
  a.jmp(tipo);
  a.ligar(estandar);
  a.test(rdx, rdx);
  a.jcc(Cc::ne, invalido);
  // Windows numbers its standard handles -10, -11 and -12 for descriptors 0, 1 and 2.
  a.mov(ecx, -10);
  a.sub(ecx, eax);
  a.call_iat("iat_get");
  // 0 means the process has no such handle, -1 that the call failed.
  a.test(rax, rax);
  a.jcc(Cc::e, invalido);
  a.cmp(rax, -1);
  a.jcc(Cc::e, invalido);
  a.mov(rcx, rax);
  a.ligar(tipo);
  // The call below may change rcx, and the pipe probe needs the handle again.
  a.mov(qword[rsp + kHandle], rcx);
  a.call_iat("iat_filetype");
  a.cmp(eax, kTipoDisco);
  a.jcc(Cc::ne, no_disco);
  a.mov(rax, r.carga(1));  // a disk file is ready for what was asked
  a.mov(qword[rsp + rsi * 8 + kFlags], rax);
  a.jmp(inmediato);
  a.ligar(no_disco);
  a.cmp(eax, kTipoDesconocido);
  a.jcc(Cc::e, invalido);
  a.cmp(eax, kTipoTuberia);
  a.jcc(Cc::ne, no_admitido);
  // A pipe is only probed: descriptor 3 or more, timeout 0, reading.
  valores::direccion_slot(a, rax, rbx, rsi);
  // The number is read again because rax now holds the file type. The probe neither waits nor
  // tells about writing, so any other request ends the whole call with kNoAdmitido.
  a.cmp(qword[rax], 3);
  a.jcc(Cc::b, no_admitido);
  a.cmp(r.carga(2), 0);
  a.jcc(Cc::ne, no_admitido);
  a.cmp(r.carga(1), 1);
  a.jcc(Cc::ne, no_admitido);
  a.mov(rcx, qword[rsp + kHandle]);
  a.call("w110n_pipe_lectura");
  a.test(rax, rax);
  a.jcc(Cc::s, negativo);
  a.mov(qword[rsp + rsi * 8 + kFlags], rax);
  a.test(rax, rax);
  a.jcc(Cc::ne, inmediato);

  a.ligar(siguiente);
  // Writing esi clears the upper half of rsi, so the 64-bit compare with the count holds.
  a.inc(esi);
  a.cmp(rsi, qword[rbx]);
  a.jcc(Cc::b, elemento);
  a.jmp(fin_elementos);

  a.ligar(no_admitido);
  devolver_entero(r, kNoAdmitido);
  a.ligar(negativo);  // a failing probe ends the call with its code
  devolver_rax_entero(r);

  // One WSAPoll for every socket of the call.
  a.ligar(fin_elementos);
  Local sin_poll = a.local(), fallo = a.local(), con_limite = a.local();
  // WSAPoll refuses an empty set. No wait is lost by skipping it: disk files and invalid elements
  // answer at once, and pipes get this far only with timeout 0.
  a.test(edi, edi);
  a.jcc(Cc::e, sin_poll);
  a.lea(rcx, rsp + kPoll);
  a.mov(edx, edi);
  a.mov(r8, r.carga(2));
  // With an answer at hand the sockets are still polled, but with timeout 0.
  a.cmp(qword[rsp + kInmediato], 0);
  a.jcc(Cc::e, con_limite);
  a.xor_(r8d, r8d);
  a.ligar(con_limite);
  a.call_iat("iat_wsapoll");
  a.test(eax, eax);
  // Only a negative result is a failure. 0 means the time ran out, and the loop below then stores
  // flags of 0.
  a.jcc(Cc::s, fallo);
  {
    Local entrada = a.local();
    a.xor_(esi, esi);
    a.ligar(entrada);
    a.mov(rcx, rsi);
    a.shl(rcx, 4);
    a.movzx(eax, word[rsp + rcx + (kPoll + 10)]);
    a.xor_(edx, edx);
    // This loop runs while emitting, so the routine holds one test per row. Revents 0x0102 gives 1
    // for readable and 16 for hang-up, 17 together.
    for (const EventoPoll& e : kEventosDevueltos) {
      Local sin = a.local();
      a.test(eax, e.evento);
      a.jcc(Cc::e, sin);
      a.or_(edx, e.bandera);
      a.ligar(sin);
    }
    a.mov(ecx, dword[rsp + rsi * 4 + kIndices]);
    // Stored by element, not by poll entry, so the result keeps the caller's order.
    a.mov(qword[rsp + rcx * 8 + kFlags], rdx);
    a.inc(esi);
    a.cmp(esi, edi);
    a.jcc(Cc::b, entrada);
  }
  a.ligar(sin_poll);
  // The result: an arreglo of the flags.
  {
    Local copia = a.local();
    a.mov(rsi, qword[rbx]);
    // 16 bytes per slot plus the header: 3 elements need 48 bytes beyond kSlotsInline. The count
    // must outlast xh_alloc in rsi.
    a.mov(rdi, rsi);
    a.shl(rdi, 4);
    a.add(rdi, valores::kSlotsInline);
    a.call("xh_alloc");
    a.mov(qword[rax + valores::kCuenta], rsi);
    a.mov(qword[rax + valores::kCapacidad], rsi);
    a.lea(rcx, rax + valores::kSlotsInline);
    // The data pointer leads into the same block, right behind the header.
    a.mov(qword[rax + valores::kDatos], rcx);
    a.xor_(edx, edx);
    a.ligar(copia);
    a.mov(r8, qword[rsp + rdx * 8 + kFlags]);
    a.mov(qword[rcx], r8);
    a.mov(qword[rcx + 8], int{kEntero});
    a.add(rcx, 16);
    a.inc(edx);
    a.cmp(rdx, rsi);
    a.jcc(Cc::b, copia);
    a.mov(edx, int{kArreglo});
    a.jmp(r.salida());
  }
  cola_winsock(r, fallo);
  r.terminar();
}

// Emits two helpers called with registers. Each keeps the old rsp in rbp and aligns the stack
// itself, so a caller need not arrange it.
void emitir_w110n_pipe(BufferCodigo& b) {
  Ensamblador a(b);
  // rcx = the pipe handle; rax = 1, 0, 16, 32 or a negative code.
  {
    Local fallo = a.local(), fin = a.local(), otro = a.local();
    a.etiqueta("w110n_pipe_lectura");
    a.push(rbp);
    a.mov(rbp, rsp);
    a.and_(rsp, -16);
    // Room for the 32 bytes Windows reserves for a callee, arguments five and six, and the local
    // at 48.
    a.sub(rsp, 64);
    a.mov(dword[rsp + 48], 0);
    // Buffer, size and bytes read stay empty: the call only counts what is available and takes
    // nothing out of the pipe.
    a.xor_(edx, edx);
    a.xor_(r8d, r8d);
    a.xor_(r9d, r9d);
    a.lea(rax, rsp + 48);
    a.mov(qword[rsp + kArg5], rax);
    a.mov(qword[rsp + kArg6], 0);
    a.call_iat("iat_peekpipe");
    a.test(eax, eax);
    a.jcc(Cc::e, fallo);
    // setcc writes al alone, so eax is cleared first, and before the compare because xor changes
    // the flags.
    a.xor_(eax, eax);
    a.cmp(dword[rsp + 48], 0);
    a.setcc(Cc::ne, al);
    a.jmp(fin);
    a.ligar(fallo);
    a.call_iat("iat_lasterror");
    // The other end is closed and no data is left, which is a hang-up and not a failure.
    a.cmp(eax, kTuberiaRota);
    a.jcc(Cc::ne, otro);
    a.mov(eax, kColgado);
    a.jmp(fin);
    a.ligar(otro);
    Local negativo = a.local();
    a.cmp(eax, kHandleInvalido);
    a.jcc(Cc::ne, negativo);
    a.mov(eax, kInvalido);
    a.jmp(fin);
    a.ligar(negativo);
    negar_codigo(a);
    a.ligar(fin);
    a.mov(rsp, rbp);
    a.pop(rbp);
    a.ret();
  }
  // rcx = the pipe handle, edx = 1 (no wait) or 0 (wait); rax = 0 or a
  // negative code.
  {
    Local fin = a.local();
    a.etiqueta("w110n_pipe_modo");
    a.push(rbp);
    a.mov(rbp, rsp);
    a.and_(rsp, -16);
    a.sub(rsp, 64);
    a.mov(dword[rsp + 48], edx);  // PIPE_READMODE_BYTE with PIPE_NOWAIT or PIPE_WAIT
    a.lea(rdx, rsp + 48);
    a.xor_(r8d, r8d);
    a.xor_(r9d, r9d);
    a.call_iat("iat_setpipestate");
    a.test(eax, eax);
    // mov keeps the flags of the test above for the jump; xor would overwrite them.
    a.mov(eax, 0);
    a.jcc(Cc::ne, fin);
    a.call_iat("iat_lasterror");
    negar_codigo(a);
    a.ligar(fin);
    a.mov(rsp, rbp);
    a.pop(rbp);
    a.ret();
  }
}

// Sets the label values of the two imports that the pipe helpers call by name.
void simbolos_iat_tuberia(BufferCodigo& b) {
  tabla_buffer(b, tabla_etiquetas, "iat_peekpipe")["iat_peekpipe"] = valor_iat("iat_peekpipe");
  tabla_buffer(b, tabla_etiquetas, "iat_setpipestate")["iat_setpipestate"] = valor_iat("iat_setpipestate");
}

// Argument 1 is 1 for not waiting, 0 for waiting. A disk file gives 0 whatever is asked, other
// open descriptors give kNoAdmitido, and sockets are switched through FIONBIO.
void emitir_w110d_modo_no_bloqueante(BufferCodigo& b) {
  Ensamblador a(b);
  {
    a.etiqueta("w110d_modo_no_bloqueante");
    Rutina r(a, 2, kMarcoBasico);
    Local socket = a.local(), no_abierto = a.local(), fallo = a.local(), no_disco = a.local();
    exigir_entero_hasta(r, 1, 1);
    resolver_descriptor(r, 0, rbx, rsi, {a_local(no_abierto), socket, a_local(no_abierto)});
    a.mov(rcx, rsi);
    a.call_iat("iat_filetype");
    a.cmp(eax, kTipoDisco);
    a.jcc(Cc::ne, no_disco);
    devolver_entero(r, 0);  // a disk file never waits
    a.ligar(no_disco);
    a.test(eax, eax);
    a.jcc(Cc::e, no_abierto);
    devolver_entero(r, kNoAdmitido);

    a.ligar(socket);
    buscar_socket(r, 0, rcx, a_local(no_abierto));
    a.mov(rax, r.carga(1));
    a.mov(dword[rsp + kTemp0], eax);
    a.mov(edx, kFionbio);
    a.lea(r8, rsp + kTemp0);
    a.call_iat("iat_ioctlsocket");
    a.test(eax, eax);
    a.jcc(Cc::ne, fallo);
    terminar_con_cero(r, no_abierto, fallo);
  }
  {
    // Accepts as w19a_aceptar, then puts the new socket into blocking mode.
    Local fin = a.local(), cerrar = a.local();
    a.etiqueta("w110d_aceptar");
    // Both pushes use the same offset: the first copies the tag and lowers rsp by 8, so the second
    // finds the value at rsp + 16.
    a.push(qword[rsp + 16]);
    a.push(qword[rsp + 16]);
    a.call("w19a_aceptar");
    a.add(rsp, 16);
    // A negative code of the accept goes back as it is. Otherwise rax is the new socket number,
    // which needs the mode call because Winsock lets it inherit the listener's mode.
    a.test(rax, rax);
    a.jcc(Cc::s, fin);
    a.push(rbx);
    a.mov(rbx, rax);
    // Argument 0 is pushed first, and each tag before its value: the new socket, then 0 for
    // blocking.
    a.push(int{kEntero});
    a.push(rbx);
    a.push(int{kEntero});
    a.push(0);
    a.call("w110d_modo_no_bloqueante");
    a.add(rsp, 32);
    a.test(rax, rax);
    // The caller never sees the number of a socket whose mode could not be set; it is closed and
    // the mode's code is returned.
    a.jcc(Cc::ne, cerrar);
    a.mov(rax, rbx);
    a.pop(rbx);
    a.ligar(fin);
    a.ret();
    a.ligar(cerrar);
    // Keeps the code of the mode call while the close overwrites rax.
    a.push(rax);
    a.push(int{kEntero});
    a.push(rbx);
    a.call("w18a_cerrar");  // its result does not matter
    a.add(rsp, 16);
    a.pop(rax);
    a.mov(edx, int{kEntero});
    a.pop(rbx);
    a.ret();
  }
}

void emitir_w110n_modo_no_bloqueante(BufferCodigo& b) {
  Ensamblador a(b);
  a.etiqueta("w110n_modo_no_bloqueante");
  // Only a pipe descriptor from 3 on is handled here; everything else,
  // contract included, is w110d_modo_no_bloqueante's.
  const char* const kSeguir = "w110d_modo_no_bloqueante";
  // Reads the arguments where the caller left them. Until the frame is taken the stack is
  // untouched, so each jump to kSeguir passes them on unchanged.
  a.cmp(dword[rsp + 32], int{kEntero});
  a.jcc(Cc::ne, kSeguir);
  a.cmp(dword[rsp + 16], int{kEntero});
  a.jcc(Cc::ne, kSeguir);
  a.cmp(qword[rsp + 8], 1);
  a.jcc(Cc::a, kSeguir);
  a.mov(rax, qword[rsp + 24]);
  // One unsigned compare accepts 3 to 255: 2 wraps round and 256 gives 253, above the limit of
  // 252.
  a.lea(rcx, rax - 3);
  a.cmp(rcx, 255 - 3);
  a.jcc(Cc::a, kSeguir);
  a.lea(rcx, etq(kFdTable));
  a.mov(rcx, qword[rcx + rax * 8]);
  a.test(rcx, rcx);
  a.jcc(Cc::e, kSeguir);
  Rutina r(a, 2, kMarcoBasico);
  Local no_tuberia = a.local();
  // rcx was loaded before the frame was opened, so the entry code of Rutina has to leave it alone.
  a.lea(rbx, rcx - 1);
  a.mov(rcx, rbx);
  a.call_iat("iat_filetype");
  a.cmp(eax, kTipoTuberia);
  a.jcc(Cc::ne, no_tuberia);
  a.mov(rcx, rbx);
  a.mov(rdx, r.carga(1));
  a.call("w110n_pipe_modo");
  devolver_rax_entero(r);
  // The same frame undone, then on as for any other descriptor.
  a.ligar(no_tuberia);
  // Must mirror the entry code of Rutina exactly, or kSeguir finds a wrong return address and
  // wrong arguments.
  a.mov(rsp, rbp);
  a.pop(rbx);
  a.pop(rbp);
  a.jmp(kSeguir);
  r.terminar();
}

// Sets SO_REUSEADDR to argument 1, 0 or 1, passed as a 4-byte value by address. It matters for a
// later bind, not for one already made.
void emitir_w110e_reutilizar_socket(BufferCodigo& b) {
  Ensamblador a(b);
  a.etiqueta("w110e_reutilizar_socket");
  Rutina r(a, 2, kMarcoBasico);
  Local no_abierto = a.local(), fallo = a.local();
  comprobar_socket(r, 0);
  exigir_entero_hasta(r, 1, 1);
  buscar_socket(r, 0, rcx, a_local(no_abierto));
  a.mov(rax, r.carga(1));
  a.mov(dword[rsp + kTemp0], eax);
  a.mov(edx, kSolSocket);
  a.mov(r8d, kSoReuseAddr);
  a.lea(r9, rsp + kTemp0);
  a.mov(qword[rsp + kArg5], 4);
  a.call_iat("iat_setsockopt");
  a.test(eax, eax);
  a.jcc(Cc::ne, fallo);
  terminar_con_cero(r, no_abierto, fallo);
}

// Argument 1 goes to shutdown as it is: 0 ends receiving, 1 sending, 2 both. The table entry
// stays, so the number still has to be closed.
void emitir_w110f_cerrar_conexion(BufferCodigo& b) {
  Ensamblador a(b);
  a.etiqueta("w110f_cerrar_conexion");
  Rutina r(a, 2, kMarcoBasico);
  Local no_abierto = a.local(), fallo = a.local();
  comprobar_socket(r, 0);
  exigir_entero_hasta(r, 1, 2);
  buscar_socket(r, 0, rcx, a_local(no_abierto));
  a.mov(rdx, r.carga(1));
  a.call_iat("iat_shutdown");
  a.test(eax, eax);
  a.jcc(Cc::ne, fallo);
  terminar_con_cero(r, no_abierto, fallo);
}

// Emits the error query together with the connect and close entries that reset its refusal marks.
void emitir_w110g_error_socket(BufferCodigo& b) {
  Ensamblador a(b);
  {
    a.etiqueta("w110g_error_socket");
    Rutina r(a, 1, kMarcoBasico);
    Local no_abierto = a.local(), fallo = a.local(), invalido = a.local(), otro = a.local();
    Local ya_informado = a.local();
    comprobar_socket(r, 0);
    buscar_socket(r, 0, rcx, a_local(no_abierto), rbx);  // rbx = the index of the refusal mark
    a.mov(dword[rsp + kTemp0], 0);
    // In: the room for the value. Out: the size written, which must still be 4.
    a.mov(dword[rsp + kTemp1], 4);
    a.mov(edx, kSolSocket);
    a.mov(r8d, kSoError);
    a.lea(r9, rsp + kTemp0);
    a.lea(rax, rsp + kTemp1);
    a.mov(qword[rsp + kArg5], rax);
    a.call_iat("iat_getsockopt");
    a.test(eax, eax);
    a.jcc(Cc::ne, fallo);
    a.cmp(dword[rsp + kTemp1], 4);
    a.jcc(Cc::ne, invalido);
    a.mov(eax, dword[rsp + kTemp0]);
    // A negative value could not be told from a code once negated, so it becomes kWinsockSinError.
    a.test(eax, eax);
    a.jcc(Cc::s, invalido);
    a.lea(rcx, etq(kSocketRefused));
    a.cmp(eax, kConexionRechazada);
    a.jcc(Cc::ne, otro);
    // A refused connection is reported once.
    a.cmp(byte[rcx + rbx], 0);
    // While Winsock keeps giving 10061, the first query returns -10061 and sets the mark, and the
    // next ones return 0.
    a.jcc(Cc::ne, ya_informado);
    a.mov(byte[rcx + rbx], 1);
    devolver_entero(r, -kConexionRechazada);
    a.ligar(ya_informado);
    devolver_entero(r, 0);
    a.ligar(otro);
    // Any other value, 0 included, ends the refused state, so a later refusal is reported again.
    a.mov(byte[rcx + rbx], 0);
    // eax is not negative and the upper half is 0, so the 64-bit negation is exact: 10060 gives
    // -10060, and 0 stays 0.
    a.neg(rax);
    devolver_rax_entero(r);
    a.ligar(invalido);
    devolver_entero(r, kWinsockSinError);
    cola_no_abierto(r, no_abierto);
    cola_winsock(r, fallo);
    r.terminar();
  }
  {
    // Clears the refusal mark of the socket argument, then connects.
    Local conectar = a.local();
    a.etiqueta("w110g_connect_reset");
    // The socket is the first of three arguments, hence the offsets 40 and 48. With a wrong tag no
    // mark is touched and w18b_conectar gets the arguments as they are.
    a.cmp(dword[rsp + 48], int{kEntero});
    a.jcc(Cc::ne, conectar);
    a.mov(rdx, qword[rsp + 40]);
    borrar_marca(a, rdx, rax, rcx, conectar);
    a.ligar(conectar);
    a.jmp("w18b_conectar");
  }
  {
    // Closes as w18a_cerrar; a successful close clears the refusal mark.
    Local fin = a.local();
    a.etiqueta("w110g_close_reset");
    // Copies tag and value of the argument, as in w110d_aceptar, and leaves the caller's own copy
    // in place for the number read after the close.
    a.push(qword[rsp + 16]);
    a.push(qword[rsp + 16]);
    a.call("w18a_cerrar");
    a.add(rsp, 16);
    a.test(rax, rax);
    a.jcc(Cc::ne, fin);
    a.mov(r8, qword[rsp + 8]);
    // r8 to r10 are used so that rax and edx still carry the result of the close.
    borrar_marca(a, r8, r9, r10, fin);
    a.ligar(fin);
    a.ret();
  }
}

}  // namespace zovezodid
