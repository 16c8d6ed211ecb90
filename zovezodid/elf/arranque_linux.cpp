#include "zovezodid/elf/arranque_linux.h"

#include "zovezodid/elf/llamadas_linux.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

namespace {

using namespace x64;
using namespace contexto;

constexpr int64_t kPila = 0x100000;
constexpr int64_t kHeap = 0x1000000;
// r14, the stack limit, one page above the start of the stack block.
constexpr int64_t kHolgura = 0x1000;

// The stack: steps shared by the three start-ups.
void pila(Ensamblador& a) {
  mapear_anonima(a, kPila);
  a.lea(r14, rax + kHolgura);
  a.lea(rsp, rax + kPila);
  a.xor_(r13d, r13d);
}

// The 16 MiB heap block: r12 = rax = its start.
void heap(Ensamblador& a) {
  mapear_anonima(a, kHeap);
  a.mov(r12, rax);
}

}  // namespace

void arranque_linux(BufferCodigo& buffer, int64_t globales) {
  Ensamblador a(buffer);
  pila(a);
  x64_llamar_principal(a, globales, edi, "exit");
}

void arranque_linux_etapa2(BufferCodigo& buffer, int64_t globales) {
  Ensamblador a(buffer);
  pila(a);
  heap(a);
  a.add(rax, kHeap);
  a.mov(qword[r14 + kFinHeap], rax);
  x64_llamar_principal(a, globales, edi, "exit");
}

void arranque_linux_etapa3(BufferCodigo& buffer, int64_t globales) {
  Ensamblador a(buffer);
  pila(a);
  a.mov(qword[r14 + kBasePila], rsp);
  heap(a);
  a.mov(qword[r14 + kInicioHeap], rax);
  a.add(rax, kHeap);
  a.mov(qword[r14 + kFinHeap], rax);
  x64_llamar_principal(a, globales, edi, "exit");
}

}  // namespace zovezodid
