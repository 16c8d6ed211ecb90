/*
 * Emits the pieces that the system natives are built from: frame and exit, argument checks, path
 * conversion, failure codes and the making of cadenas. A Rutina opens the frame when it is
 * constructed, the other helpers append code that finds arguments through rbp and scratch words
 * through rsp, and terminar() closes it. Code between the two must therefore leave rbp alone and
 * have rsp back in place whenever a frame word is used.
 */
#include "zovezodid/runtime/sistema_comun.h"

namespace zovezodid::sistema {

using namespace x64;

void cargar_destino(Ensamblador& a, R64 reg, Destino d) {
  if (d.scratch) {
    a.lea(reg, etq(kPathScratch));
  } else {
    a.lea(reg, rsp + d.desplazamiento);
  }
}

// rbp is taken before rsp is aligned, so arguments stay at fixed distances whatever the alignment
// drops, and the exit can restore rsp from it. marco must be a multiple of 16, or the Windows
// calls would run on a misaligned stack.
Rutina::Rutina(Ensamblador& ensamblador, int argumentos, int32_t marco)
    : a(ensamblador), argumentos_(argumentos), salida_(a.local()), fallo_(a.local()) {
  a.push(rbp);
  a.push(rbx);
  a.mov(rbp, rsp);
  a.and_(rsp, -16);
  a.sub(rsp, marco);
}

// Above rbp: saved rbx, saved rbp, the return address, then the arguments,
// the last one lowest.
Mem<64> Rutina::carga(int k) const { return qword[rbp + (24 + 16 * (argumentos_ - 1 - k))]; }
// With two arguments, argument 0 has its payload at rbp + 40 and its tag at rbp + 48; argument 1
// has them at rbp + 24 and rbp + 32.
Mem<32> Rutina::etiqueta(int k) const { return dword[rbp + (32 + 16 * (argumentos_ - 1 - k))]; }

// Asking for the label is what makes terminar() emit the failure tail, so ask only where a jump to
// it is emitted.
Local Rutina::fallo() {
  usa_fallo_ = true;
  return fallo_;
}

void Rutina::terminar() {
  if (terminada_) return;
  terminada_ = true;
  if (usa_fallo_) {
    // The tail runs on into the exit below it. The last error must be read before another Windows
    // call can replace it.
    a.ligar(fallo_);
    a.call_iat("iat_lasterror");
    negar_codigo(a);
    a.mov(edx, int{kEntero});
  }
  a.ligar(salida_);
  a.mov(rsp, rbp);
  a.pop(rbx);
  a.pop(rbp);
  a.ret();
}

void saltar_si(Ensamblador& a, Cc cc, Salto s) {
  if (s.fatal) {
    a.jcc(cc, "fatal");
  } else {
    a.jcc(cc, s.local);
  }
}

void exigir_etiqueta(Rutina& r, int k, int etiqueta) {
  r.a.cmp(r.etiqueta(k), etiqueta);
  r.a.jcc(Cc::ne, "fatal");
}

void exigir_entero_hasta(Rutina& r, int k, R64 reg, int64_t maximo) {
  exigir_etiqueta(r, k, kEntero);
  r.a.mov(reg, r.carga(k));
  // Unsigned comparison also refuses negative numbers: -1 counts as 2^64 - 1, above any maximum
  // used here.
  r.a.cmp(reg, maximo);
  r.a.jcc(Cc::a, "fatal");
}

void exigir_entero_hasta(Rutina& r, int k, int64_t maximo) {
  exigir_etiqueta(r, k, kEntero);
  r.a.cmp(r.carga(k), maximo);
  r.a.jcc(Cc::a, "fatal");
}

void negar_codigo(Ensamblador& a, int64_t sin_error) {
  Local fin = a.local();
  // Drops whatever the upper half holds, so code 5 gives -5 and 0xC0000005 gives -3221225477. neg
  // sets the zero flag only for code 0.
  a.mov(eax, eax);
  a.neg(rax);
  a.jcc(Cc::ne, fin);
  a.mov(rax, sin_error);
  a.ligar(fin);
}

void devolver_entero(Rutina& r, int64_t codigo) {
  if (codigo == 0) {
    r.a.xor_(eax, eax);
  } else {
    r.a.mov(rax, codigo);
  }
  devolver_rax_entero(r);
}

void devolver_rax_entero(Rutina& r) {
  r.a.mov(edx, int{kEntero});
  r.a.jmp(r.salida());
}

void cola_no_abierto(Rutina& r, Local l) {
  r.a.ligar(l);
  devolver_entero(r, kNoAbierto);
}

void comprobar_ruta(Rutina& r, int k, R64 cadena, bool sin_igual) {
  Ensamblador& a = r.a;
  exigir_etiqueta(r, k, kCadena);
  a.mov(cadena, r.carga(k));
  a.mov(rcx, qword[cadena]);
  // A length of 0 wraps to the largest unsigned value, so one comparison refuses both empty and
  // overlong texts. The loop below tests at its end and needs at least one byte.
  a.lea(rax, rcx - 1);
  a.cmp(rax, kBytesRuta - 1);  // 1 to 4095 bytes
  a.jcc(Cc::a, "fatal");
  a.xor_(eax, eax);
  Local bucle = a.local();
  a.ligar(bucle);
  a.cmp(byte[cadena + rax + 8], 0);
  a.jcc(Cc::e, "fatal");
  if (sin_igual) {
    a.cmp(byte[cadena + rax + 8], '=');
    a.jcc(Cc::e, "fatal");
  }
  a.inc(rax);
  a.cmp(rax, rcx);
  a.jcc(Cc::b, bucle);
}

void convertir_utf8(Rutina& r, R64 cadena, Destino d, int64_t capacidad) {
  Ensamblador& a = r.a;
  cargar_destino(a, rax, d);
  a.mov(qword[rsp + kArg5], rax);
  a.mov(qword[rsp + kArg6], capacidad);
  a.mov(ecx, kCpUtf8);
  a.mov(edx, kMbErrInvalidChars);
  a.lea(r8, cadena + 8);
  a.mov(r9d, dword[cadena]);
  a.call_iat("iat_utf");
  a.mov(eax, eax);
  a.test(eax, eax);
  // A count of 0 means invalid UTF-8 or a destination that is too small.
  a.jcc(Cc::e, "fatal");
}

void convertir_ruta(Rutina& r, int k, Destino d, int64_t capacidad, R64 cadena) {
  comprobar_ruta(r, k, cadena);
  convertir_utf8(r, cadena, d, capacidad);
  cargar_destino(r.a, rcx, d);
  // UTF-8 never yields more units than it has bytes, so a path of 4095 bytes puts this 0 at index
  // 4095 at most, the last unit of path_scratch.
  r.a.mov(word[rcx + rax * 2], 0);
}

namespace {

// WideCharToMultiByte(UTF-8, WC_ERR_INVALID_CHARS, [rsp+kTemp2], -1, ...)
// with the output and its size already in the fifth and sixth arguments.
void pasada_utf16(Ensamblador& a) {
  a.mov(ecx, kCpUtf8);
  a.mov(edx, kWcErrInvalidChars);
  a.mov(r8, qword[rsp + kTemp2]);
  a.mov(r9d, -1);
  a.call_iat("iat_wide");
  a.movsxd(rax, eax);
}

}  // namespace

void utf16_a_cadena(Rutina& r, int64_t limite, const FallosTexto& fallos, int byte_final) {
  Ensamblador& a = r.a;
  a.xor_(eax, eax);
  // A null output of size 0 asks only for the size. The seventh and eighth arguments must be null
  // for UTF-8 and stay so for the second pass.
  for (int32_t d : {kArg5, kArg6, kArg7, kArg8}) a.mov(qword[rsp + d], rax);
  pasada_utf16(a);
  a.test(rax, rax);
  saltar_si(a, Cc::le, fallos.cero);
  if (limite > 0) {
    a.cmp(rax, limite);
    saltar_si(a, Cc::g, fallos.limite);
  }
  a.mov(qword[rsp + kTemp0], rax);
  // Until the pop, rsp is 8 lower and the frame words cannot be addressed by their usual offsets,
  // so the new address is stored only afterwards.
  a.push(rdi);
  a.lea(rdi, rax + 8);
  a.call("xh_alloc");
  a.pop(rdi);
  a.mov(qword[rsp + kTemp1], rax);
  a.mov(rcx, qword[rsp + kTemp0]);
  // The size counts the 0: "hola" gives 5, a record of 13 bytes and a length of 4.
  a.dec(rcx);
  a.mov(qword[rax], rcx);
  a.add(rax, 8);
  a.mov(qword[rsp + kArg5], rax);
  a.mov(rax, qword[rsp + kTemp0]);
  a.mov(qword[rsp + kArg6], rax);
  pasada_utf16(a);
  a.cmp(rax, qword[rsp + kTemp0]);
  saltar_si(a, Cc::ne, fallos.distinto);
  a.mov(rax, qword[rsp + kTemp1]);
  if (byte_final >= 0) {
    a.mov(rcx, qword[rax]);
    a.mov(byte[rax + rcx + 8], byte_final);
  }
}

void cadena_de_bytes(Ensamblador& a, uint8_t byte_final) {
  // rsi and rdx are used again after the allocation, so xh_alloc has to keep them. For length 0
  // nothing is copied and byte_final lands at rax + 8.
  a.lea(rdi, rdx + 9);
  a.call("xh_alloc");
  a.mov(qword[rax], rdx);
  a.lea(rdi, rax + 8);
  a.mov(rcx, rdx);
  a.rep_movsb();
  a.mov(byte[rdi], byte_final);
}

}  // namespace zovezodid::sistema
