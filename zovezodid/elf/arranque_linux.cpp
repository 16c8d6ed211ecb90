#include "zovezodid/elf/arranque_linux.h"

#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

namespace {

using namespace x64;
using namespace contexto;

constexpr int64_t kPila = 0x100000;
constexpr int64_t kHeap = 0x1000000;
constexpr int64_t kSysMmap = 9;
constexpr int64_t kLecturaEscritura = 3;   // PROT_READ | PROT_WRITE
constexpr int64_t kPrivadaAnonima = 0x22;  // MAP_PRIVATE | MAP_ANONYMOUS
// r14, the stack limit, one page above the start of the stack block.
constexpr int64_t kHolgura = 0x1000;

// rax = mmap(0, largo, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0);
// a negative result is fatal.
void mapear(Ensamblador& a, int64_t largo) {
  a.xor_(edi, edi);
  a.mov(esi, largo);
  a.mov(edx, kLecturaEscritura);
  a.mov(r10d, kPrivadaAnonima);
  a.mov(r8, -1);
  a.xor_(r9d, r9d);
  a.mov(eax, kSysMmap);
  a.syscall();
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
}

// The stack: steps shared by the three start-ups.
void pila(Ensamblador& a) {
  mapear(a, kPila);
  a.lea(r14, rax + kHolgura);
  a.lea(rsp, rax + kPila);
  a.xor_(r13d, r13d);
}

// The heap block after the stack: r12 its start, its end in the context.
void heap(Ensamblador& a) {
  mapear(a, kHeap);
  a.mov(r12, rax);
}

// The globals, the main function and the exit.
void llamar_principal(Ensamblador& a, BufferCodigo& buffer, int64_t globales) {
  for (int64_t g = 0; g < globales; ++g) {  // every global nulo
    a.push(0);
    a.push(0);
  }
  a.mov(r15, rsp);
  a.call(etiqueta_numerada(buffer, familia_fija("fn:"), 0));
  a.xor_(edi, edi);
  a.jmp("exit");
}

}  // namespace

void arranque_linux(BufferCodigo& buffer, int64_t globales) {
  Ensamblador a(buffer);
  pila(a);
  llamar_principal(a, buffer, globales);
}

void arranque_linux_etapa2(BufferCodigo& buffer, int64_t globales) {
  Ensamblador a(buffer);
  pila(a);
  heap(a);
  a.add(rax, kHeap);
  a.mov(qword[r14 + kFinHeap], rax);
  llamar_principal(a, buffer, globales);
}

void arranque_linux_etapa3(BufferCodigo& buffer, int64_t globales) {
  Ensamblador a(buffer);
  pila(a);
  a.mov(qword[r14 + kBasePila], rsp);
  heap(a);
  a.mov(qword[r14 + kInicioHeap], rax);
  a.add(rax, kHeap);
  a.mov(qword[r14 + kFinHeap], rax);
  llamar_principal(a, buffer, globales);
}

}  // namespace zovezodid
