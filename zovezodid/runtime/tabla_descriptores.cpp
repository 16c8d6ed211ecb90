/*
 * Emits code that sorts a descriptor argument by range, then reads fd_table or asks Windows for a
 * standard handle; a separate scan finds a free slot in the same table.
 */
#include "zovezodid/runtime/tabla_descriptores.h"

namespace zovezodid::sistema {

using namespace x64;

namespace {

constexpr int64_t kMaxNumero = 2147483647;
constexpr int64_t kDescriptores = 256;
constexpr int64_t kFinSockets = 512;

}  // namespace

void resolver_descriptor(Rutina& r, int k, R64 numero, R64 handle, const SaltosDescriptor& saltos) {
  Ensamblador& a = r.a;
  exigir_etiqueta(r, k, kEntero);
  a.mov(numero, r.carga(k));
  a.cmp(numero, kMaxNumero);
  // Unsigned compare, so a negative number is fatal too.
  a.jcc(Cc::a, "fatal");
  Local en_tabla = a.local(), estandar = a.local(), listo = a.local();
  a.cmp(numero, kDescriptores);
  a.jcc(Cc::b, en_tabla);
  if (saltos.socket) {
    a.cmp(numero, kFinSockets);
    a.jcc(Cc::b, *saltos.socket);
  }
  // Uses the flags of whichever compare ran last: 300 leaves here when there is no socket target,
  // 600 in both cases.
  saltar_si(a, Cc::ae, saltos.no_abierto);
  a.ligar(en_tabla);
  a.lea(rax, etq(kFdTable));
  a.mov(rax, qword[rax + numero * 8]);
  a.cmp(numero, 3);
  a.jcc(Cc::b, estandar);
  a.test(rax, rax);
  saltar_si(a, Cc::e, saltos.no_abierto);
  a.lea(handle, rax - 1);
  a.jmp(listo);
  // Standard descriptors: open while the entry is 0.
  a.ligar(estandar);
  a.test(rax, rax);
  saltar_si(a, Cc::ne, saltos.no_abierto);
  a.mov(ecx, -10);
  a.sub(ecx, R32{numero.n});
  a.call_iat("iat_get");
  a.test(rax, rax);
  saltar_si(a, Cc::e, saltos.no_abierto);
  a.cmp(rax, -1);
  saltar_si(a, Cc::e, saltos.invalido);
  a.mov(handle, rax);
  a.ligar(listo);
}

void descriptor_libre(Ensamblador& a, R64 indice, Salto lleno) {
  Local bucle = a.local(), hallado = a.local();
  a.lea(rax, etq(kFdTable));
  a.ligar(bucle);
  // The bound is tested before the read, so a search starting at 256 goes to lleno without reading
  // past the table.
  a.cmp(indice, kDescriptores);
  saltar_si(a, Cc::ae, lleno);
  a.cmp(qword[rax + indice * 8], 0);
  a.jcc(Cc::e, hallado);
  a.inc(indice);
  a.jmp(bucle);
  a.ligar(hallado);
}

}  // namespace zovezodid::sistema
