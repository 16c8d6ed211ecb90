/*
 * Writes the machine code of the natives for clocks, sleep, environment, working directory, system
 * facts and process ids. Each emitter lays down a label, a Rutina frame, the argument checks, one
 * or more Windows calls through iat_ symbols and the result, with the payload in rax and the tag
 * in edx. A bad argument jumps to fatal, while a Windows call that fails mostly comes back as a
 * negative entero. The routines share path_scratch as their text buffer, so its content holds only
 * until the next conversion. The sleep routine calls the monotonic one by its label and depends on
 * its register use and its sign convention.
 */
#include "zovezodid/runtime/sistema.h"

#include "zovezodid/runtime/sistema_comun.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;

namespace {

// 100-ns units per millisecond, and milliseconds from 1601 to 1970.
constexpr int64_t kUnidadesPorMs = 10000;
constexpr int64_t kMs1601a1970 = 11644473600000;
constexpr int64_t kNsPorSegundo = 1000000000;
constexpr int64_t kNsPorMs = 1000000;
constexpr int64_t kMaxDormir = 86400000;  // one day in ms

// Environment values may hold 16 MiB; converted texts of the directory and
// of the computer name 4096 bytes with their terminating 0.
constexpr int64_t kMaxValorEntorno = 16777217;
constexpr int64_t kMaxTexto = 4096;

// The call takes one argument, so the slot of the fifth is free to receive the 64-bit count.
// Dividing 116444736000000000 units by 10000 gives 11644473600000 ms, and the subtraction then
// gives 0, the start of 1970. A clock set before 1970 gives a negative result.
void emitir_unix(Ensamblador& a) {
  a.etiqueta("w16a_unix");
  Rutina r(a, 0, 48);
  a.lea(rcx, rsp + kArg5);
  a.call_iat("iat_clock");
  a.mov(rax, qword[rsp + kArg5]);
  a.xor_(edx, edx);
  a.mov(ecx, kUnidadesPorMs);
  a.div(rcx);
  a.mov(rcx, kMs1601a1970);
  a.sub(rax, rcx);
  devolver_rax_entero(r);
  r.terminar();
}

// Gives nanoseconds from the performance counter: a count of 25000000 at 10000000 per second gives
// 2500000000. A value of 0 or more is a time and a negative one is a failure code, a split that
// the sleep routine relies on.
void emitir_monotonico(Ensamblador& a) {
  a.etiqueta("w16a_monotonico");
  Rutina r(a, 0, 48);
  a.lea(rcx, rsp + kArg5);
  a.call_iat("iat_qpf");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.cmp(qword[rsp + kArg5], 0);
  a.jcc(Cc::le, "fatal");
  a.lea(rcx, rsp + kArg6);
  a.call_iat("iat_qpc");
  a.test(eax, eax);
  a.jcc(Cc::e, r.fallo());
  a.mov(rax, qword[rsp + kArg6]);
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
  // count * 10^9 / frequency, which must fit in 63 bits.
  a.mov(ecx, kNsPorSegundo);
  a.mul(rcx);
  // The product lies in rdx:rax, and div faults when the quotient does not fit in 64 bits, which
  // is exactly when rdx is not below the divisor. This test must therefore come before the
  // division; the sign test after it keeps bit 63 clear.
  a.cmp(rdx, qword[rsp + kArg5]);
  a.jcc(Cc::ae, "fatal");
  a.div(qword[rsp + kArg5]);
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
  devolver_rax_entero(r);
  r.terminar();
}

// Sleeps in rounds and measures each one, because Sleep may return a little before the requested
// time has passed on this clock. A request of 0 makes one Sleep(0), which gives up the time slice,
// and returns at once.
void emitir_dormir(Ensamblador& a) {
  a.etiqueta("w16a_dormir");
  Rutina r(a, 1, 48);
  exigir_entero_hasta(r, 0, rax, kMaxDormir);
  Local esperar = a.local();
  a.test(rax, rax);
  a.jcc(Cc::ne, esperar);
  a.xor_(ecx, ecx);
  a.call_iat("iat_sleep");
  devolver_entero(r, 0);
  // rsi: nanoseconds still to wait; rdi: the clock at the last look.
  a.ligar(esperar);
  // The largest request gives 86400000 * 1000000 = 8.64e13, far inside 64 bits. rsi and rdi keep
  // their values over the calls below, as Windows preserves them and w16a_monotonico does not
  // touch them.
  a.imul(rsi, rax, kNsPorMs);
  a.call("w16a_monotonico");
  a.test(rax, rax);
  // A negative clock value is already a finished result, since the callee left the entero tag in
  // edx, so it goes straight to the exit.
  a.jcc(Cc::s, r.salida());
  a.mov(rdi, rax);
  Local bucle = a.local();
  a.ligar(bucle);
  // Rounds the rest up to whole milliseconds: 1500000 ns gives Sleep(2) and 1 ns gives Sleep(1).
  // Rounding down would turn the last fraction into a busy loop of Sleep(0).
  a.lea(rax, rsi + (kNsPorMs - 1));
  a.xor_(edx, edx);
  a.mov(ecx, kNsPorMs);
  a.div(rcx);
  a.mov(ecx, eax);
  a.call_iat("iat_sleep");
  a.call("w16a_monotonico");
  a.test(rax, rax);
  a.jcc(Cc::s, r.salida());
  a.mov(rcx, rax);
  a.sub(rcx, rdi);
  a.jcc(Cc::s, "fatal");
  Local hecho = a.local();
  // With 5000000 ns to wait and 4200000 elapsed, 800000 remain and the new reading becomes the
  // base of the next round. Moving the base together with the rest keeps any interval from being
  // counted twice.
  a.cmp(rcx, rsi);
  a.jcc(Cc::ge, hecho);
  a.sub(rsi, rcx);
  a.mov(rdi, rax);
  a.jmp(bucle);
  a.ligar(hecho);
  devolver_entero(r, 0);
  r.terminar();
}

}  // namespace

void emitir_w16a_tiempo(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_unix(a);
  emitir_monotonico(a);
  emitir_dormir(a);
}

namespace {

// FreeEnvironmentStringsW(rbx); failure is fatal.
void liberar_entorno(Ensamblador& a) {
  a.mov(rcx, rbx);
  a.call_iat("iat_freeenv");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
}

}  // namespace

// Looks a variable up by walking the block that Windows hands out, comparing unit by unit, so case
// matters. The block in rbx must be released on every way out. An absent name gives 0 in both rax
// and rdx, while a variable with an empty value gives a cadena of length 0.
void emitir_w16b_entorno(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  a.etiqueta("w16b_entorno");
  Rutina r(a, 1, kMarcoBasico);
  // The name may not contain "=": with an entry A=B=C, the name "A=B" would otherwise match and
  // return "C".
  comprobar_ruta(r, 0, rsi, true);
  convertir_utf8(r, rsi, kEnScratch, kUnidadesRuta);
  // rdi: the units of the name; rbx: the environment block.
  a.mov(rdi, rax);
  a.call_iat("iat_env");
  a.test(rax, rax);
  a.jcc(Cc::e, "fatal");
  a.mov(rbx, rax);
  // rsi walks the block entry by entry; r10 = path_scratch.
  a.mov(rsi, rax);
  Local entrada = a.local(), unidad = a.local(), otra = a.local(), saltar = a.local();
  Local ausente = a.local(), hallada = a.local();
  a.ligar(entrada);
  // An entry that starts with a 0 unit is the end of the block.
  a.movzx(eax, word[rsi]);
  a.test(eax, eax);
  a.jcc(Cc::e, ausente);
  a.lea(r10, etq(kPathScratch));
  a.xor_(ecx, ecx);
  a.ligar(unidad);
  // The name holds no 0 unit, because comprobar_ruta refuses byte 0, so the comparison stops at
  // the entry's own 0 at the latest and does not run into the next entry.
  a.movzx(eax, word[rsi + rcx * 2]);
  a.movzx(edx, word[r10 + rcx * 2]);
  a.cmp(eax, edx);
  a.jcc(Cc::ne, otra);
  a.inc(rcx);
  a.cmp(rcx, rdi);
  a.jcc(Cc::b, unidad);
  // All units of the name agree, but it may be only a prefix: PATH also matches the start of
  // PATHEXT=, where the next unit is "E" and the walk goes on.
  a.movzx(eax, word[rsi + rdi * 2]);
  a.cmp(eax, '=');
  a.jcc(Cc::e, hallada);
  // The next entry starts after this one's 0 unit.
  a.ligar(otra);
  a.ligar(saltar);
  // rsi still points at the start of the entry, since the comparison moved only rcx.
  a.movzx(eax, word[rsi]);
  a.add(rsi, 2);
  a.test(eax, eax);
  a.jcc(Cc::ne, saltar);
  a.jmp(entrada);

  a.ligar(ausente);
  liberar_entorno(a);
  a.xor_(eax, eax);
  a.xor_(edx, edx);
  a.jmp(r.salida());

  // The value follows the "=", up to the entry's 0 unit. Every failure
  // releases the block before it ends the program.
  Local liberar_y_morir = a.local();
  a.ligar(hallada);
  // For TEMP, four units, the value starts at rsi + 10: eight bytes of name and two of "=".
  a.lea(rax, rsi + rdi * 2 + 2);
  a.mov(qword[rsp + kTemp2], rax);
  const Salto morir = a_local(liberar_y_morir);
  utf16_a_cadena(r, kMaxValorEntorno, FallosTexto{morir, morir, morir});
  // The value is copied out before the block is released, and the cadena waits in rsi because rax
  // does not survive the call.
  a.mov(rsi, rax);
  liberar_entorno(a);
  a.mov(rax, rsi);
  a.mov(edx, int{kCadena});
  a.jmp(r.salida());
  a.ligar(liberar_y_morir);
  a.mov(rcx, rbx);
  a.call_iat("iat_freeenv");
  a.jmp("fatal");
  r.terminar();
}

namespace {

// Returns the UTF-16 text in path_scratch as a cadena of at most kMaxTexto
// bytes with its 0; a longer one goes to largo, a failed conversion to the
// failure tail.
void devolver_texto_scratch(Rutina& r, Local largo) {
  Ensamblador& a = r.a;
  a.lea(rax, etq(kPathScratch));
  // utf16_a_cadena takes the address of its text from this frame word.
  a.mov(qword[rsp + kTemp2], rax);
  utf16_a_cadena(r, kMaxTexto, FallosTexto{a_local(r.fallo()), a_local(largo), a_local(r.fallo())});
  a.mov(edx, int{kCadena});
  a.jmp(r.salida());
}

}  // namespace

// Emits the reading and the changing of the working directory. It belongs to the whole process, so
// a change affects every later relative path, on all threads.
void emitir_w16c_directorio(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  {
    a.etiqueta("w16c_cwd");
    Rutina r(a, 0, kMarcoBasico);
    Local largo = a.local();
    a.mov(ecx, kUnidadesScratch);
    a.lea(rdx, etq(kPathScratch));
    a.call_iat("iat_cwd");
    a.test(eax, eax);
    a.jcc(Cc::e, r.fallo());
    // On success the count leaves out the 0 unit and is at most 4095. When the buffer is too small
    // Windows returns the size it needs instead, and path_scratch then holds no usable text.
    a.cmp(eax, kUnidadesScratch);
    a.jcc(Cc::ae, largo);
    // A path that fits in units can still be too long in bytes: 2000 units of three bytes each
    // need 6001 with the 0, above the 4096 allowed, and also end at largo.
    devolver_texto_scratch(r, largo);
    a.ligar(largo);
    devolver_entero(r, kBufferInsuficiente);
    r.terminar();
  }
  {
    a.etiqueta("w16c_chdir");
    Rutina r(a, 1, kMarcoBasico);
    convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
    a.lea(rcx, etq(kPathScratch));
    a.call_iat("iat_chdir");
    a.test(eax, eax);
    a.jcc(Cc::e, r.fallo());
    devolver_entero(r, 0);
    r.terminar();
  }
}

namespace {

// RTL_OSVERSIONINFOW: size, major, minor, build, platform, 128 units.
constexpr int32_t kVersion = kPropio;
// Five 32-bit fields and 128 UTF-16 units: 20 + 256 = 276.
constexpr int32_t kTamanoVersion = 276;
// The text of a version: three numbers of at most 10 digits and two dots.
constexpr int32_t kTextoVersion = kVersion + 288;
// Ten digits are the most a 32-bit number needs, so 16 bytes are enough and keep the frame a
// multiple of 16.
constexpr int32_t kCifras = kTextoVersion + 32;
constexpr int32_t kMarcoSistema = kCifras + 16;

// Appends the decimal digits of eax (unsigned) at rdi. Changes rax, rcx,
// rdx, r8.
void cifras(Ensamblador& a) {
  // Division yields the lowest digit first, so the digits are stored backwards from the end of the
  // area and then copied forwards. The test follows the first digit, which makes 0 come out as
  // "0". rdi ends just behind the last digit, so calls can be chained.
  Local dividir = a.local(), copiar = a.local();
  a.lea(r8, rsp + (kCifras + 16));
  a.mov(ecx, 10);
  a.ligar(dividir);
  a.xor_(edx, edx);
  a.div(ecx);
  a.add(edx, '0');
  a.dec(r8);
  a.mov(byte[r8], dl);
  a.test(eax, eax);
  a.jcc(Cc::ne, dividir);
  a.lea(rcx, rsp + (kCifras + 16));
  a.ligar(copiar);
  a.movzx(edx, byte[r8]);
  a.mov(byte[rdi], dl);
  a.inc(rdi);
  a.inc(r8);
  a.cmp(r8, rcx);
  a.jcc(Cc::b, copiar);
}

}  // namespace

// The argument picks the fact: 0 the system's name, 1 the computer name, 2 and 3 the version
// without and with the build, 4 the machine. Anything else is fatal.
void emitir_w16d_sistema(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  a.etiqueta("w16d_sistema");
  Rutina r(a, 1, kMarcoSistema);
  exigir_entero_hasta(r, 0, rax, 4);
  Local nombre = a.local(), version = a.local(), maquina = a.local();
  a.cmp(eax, 1);
  a.jcc(Cc::e, nombre);
  a.cmp(eax, 4);
  a.jcc(Cc::e, maquina);
  a.test(eax, eax);
  a.jcc(Cc::ne, version);

  // "Windows", with the 0 byte after it.
  a.mov(edi, 7 + 9);
  a.call("xh_alloc");
  a.mov(qword[rax], 7);
  a.mov(rcx, 0x0073776F646E6957);  // "Windows\0"
  a.mov(qword[rax + 8], rcx);
  a.mov(edx, int{kCadena});
  a.jmp(r.salida());

  a.ligar(maquina);
  a.mov(edi, 6 + 9);
  a.call("xh_alloc");
  a.mov(qword[rax], 6);
  a.mov(dword[rax + 8], 0x5F363878);  // "x86_"
  a.mov(word[rax + 12], 0x3436);      // "64"
  a.mov(byte[rax + 14], 0);
  a.mov(edx, int{kCadena});
  a.jmp(r.salida());

  a.ligar(nombre);
  {
    Local largo = a.local(), vacio = a.local();
    // This word goes in as the capacity in units and comes back as the length of the name.
    a.mov(dword[rsp + kTemp3], kUnidadesScratch);
    a.lea(rcx, etq(kPathScratch));
    a.lea(rdx, rsp + kTemp3);
    a.call_iat("iat_computername");
    a.test(eax, eax);
    a.jcc(Cc::e, r.fallo());
    a.mov(eax, dword[rsp + kTemp3]);
    a.test(eax, eax);
    a.jcc(Cc::e, vacio);
    a.cmp(eax, kUnidadesScratch - 1);
    a.jcc(Cc::a, largo);
    devolver_texto_scratch(r, largo);
    a.ligar(vacio);
    devolver_entero(r, kSinError);
    a.ligar(largo);
    devolver_entero(r, kBufferInsuficiente);
  }

  // Facts 2 and 3: major.minor, and .build for 3.
  a.ligar(version);
  {
    // The selector must outlive the version call, because it decides later whether the build is
    // added.
    a.mov(rsi, rax);
    a.lea(rdi, rsp + kVersion);
    a.xor_(eax, eax);
    // Rounds up to 35 words, 280 bytes; the four bytes beyond the structure stay below the text
    // area at 288.
    a.mov(ecx, (kTamanoVersion + 7) / 8);
    a.rep_stosq();
    a.mov(dword[rsp + kVersion], kTamanoVersion);
    a.lea(rcx, rsp + kVersion);
    a.call_iat("iat_rtlversion");
    Local correcto = a.local(), negativo = a.local();
    a.test(eax, eax);
    a.jcc(Cc::e, correcto);
    a.movsxd(rax, eax);
    // movsxd leaves the flags of the test alone, so this still looks at the sign of the status. A
    // negative status is returned as it is and a positive one is negated, so a failure is negative
    // either way.
    a.jcc(Cc::s, negativo);
    a.neg(rax);
    a.ligar(negativo);
    devolver_rax_entero(r);
    a.ligar(correcto);
    Local sin_build = a.local();
    a.lea(rdi, rsp + kTextoVersion);
    a.mov(eax, dword[rsp + (kVersion + 4)]);
    cifras(a);
    a.mov(byte[rdi], '.');
    a.inc(rdi);
    a.mov(eax, dword[rsp + (kVersion + 8)]);
    cifras(a);
    a.cmp(esi, 3);
    a.jcc(Cc::ne, sin_build);
    a.mov(byte[rdi], '.');
    a.inc(rdi);
    a.mov(eax, dword[rsp + (kVersion + 12)]);
    cifras(a);
    a.ligar(sin_build);
    // rdi has served as the write position throughout, so the length is its distance from the
    // start: "10.0.19045" gives 10.
    a.lea(rsi, rsp + kTextoVersion);
    a.mov(rdx, rdi);
    a.sub(rdx, rsi);
    cadena_de_bytes(a, 0);
    a.mov(edx, int{kCadena});
    a.jmp(r.salida());
  }
  r.terminar();
}

void emitir_w17a_pid(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  {
    a.etiqueta("w17a_pid");
    Rutina r(a, 0, 32);
    a.call_iat("iat_pid");
    // Clears the upper half of rax, so the 32-bit id becomes a non-negative 64-bit entero.
    a.mov(eax, eax);
    devolver_rax_entero(r);
    r.terminar();
  }
  {
    // PROCESS_BASIC_INFORMATION: InheritedFromUniqueProcessId at 40.
    constexpr int32_t kInfo = 48;
    a.etiqueta("w17a_ppid");
    Rutina r(a, 0, kInfo + 48);
    a.mov(qword[rsp + kArg5], 0);
    // Handle -1 stands for the current process and class 0 asks for the basic information; the
    // returned length is not wanted, so its pointer is null.
    a.mov(rcx, -1);
    a.xor_(edx, edx);
    a.lea(r8, rsp + kInfo);
    a.mov(r9d, 48);
    a.call_iat("iat_ppid");
    Local fallo = a.local();
    a.test(eax, eax);
    a.jcc(Cc::s, fallo);
    a.mov(rax, qword[rsp + (kInfo + 40)]);
    devolver_rax_entero(r);
    a.ligar(fallo);
    // The status is negative here, so sign extension alone makes it the failure code.
    a.movsxd(rax, eax);
    devolver_rax_entero(r);
    r.terminar();
  }
}

}  // namespace zovezodid
