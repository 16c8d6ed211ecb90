#include "zovezodid/elf/arranque_linux.h"

#include <string>

#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/x64/codificadores.h"

namespace zovezodid {

using namespace std::string_literals;

namespace {

constexpr int64_t kPila = 0x100000;
constexpr int64_t kHeap = 0x1000000;
constexpr int64_t kCcSigno = 8;  // js

// rax = mmap(0, largo, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0);
// a negative result is fatal.
void mapear(BufferCodigo& b, int64_t largo) {
  x64_emitir(b, "\x31\xFF"s                          // xor edi,edi
                "\xBE"s + bytes_le32(largo) +        // mov esi,largo
                "\xBA\x03\x00\x00\x00"s              // mov edx,3
                "\x41\xBA\x22\x00\x00\x00"s          // mov r10d,0x22
                "\x49\xC7\xC0\xFF\xFF\xFF\xFF"s      // mov r8,-1
                "\x45\x31\xC9"s                      // xor r9d,r9d
                "\xB8\x09\x00\x00\x00\x0F\x05"s      // mov eax,9; syscall
                "\x48\x85\xC0"s);                    // test rax,rax
  x64_jcc(b, kCcSigno, "fatal");
}

// The stack: steps shared by the three start-ups.
void pila(BufferCodigo& b) {
  mapear(b, kPila);
  x64_emitir(b, "\x4C\x8D\xB0\x00\x10\x00\x00"s   // lea r14,[rax+0x1000]
                "\x48\x8D\xA0\x00\x00\x10\x00"s   // lea rsp,[rax+0x100000]
                "\x45\x31\xED"s);                 // xor r13d,r13d
}

// The globals, the main function and the exit.
void llamar_principal(BufferCodigo& b, int64_t globales) {
  std::string slots;
  for (int64_t g = 0; g < globales; ++g) slots += "\x6A\x00\x6A\x00"s;  // push 0; push 0
  x64_emitir(b, slots + "\x49\x89\xE7"s);                               // mov r15,rsp
  x64_call(b, "fn:0");
  x64_emitir(b, "\x31\xFF"s);  // xor edi,edi
  x64_jmp(b, "exit");
}

}  // namespace

void arranque_linux(BufferCodigo& buffer, int64_t globales) {
  pila(buffer);
  llamar_principal(buffer, globales);
}

void arranque_linux_etapa2(BufferCodigo& buffer, int64_t globales) {
  pila(buffer);
  mapear(buffer, kHeap);
  x64_emitir(buffer, "\x49\x89\xC4"s               // mov r12,rax
                     "\x48\x05\x00\x00\x00\x01"s   // add rax,0x1000000
                     "\x49\x89\x46\xF8"s);         // mov [r14-8],rax       ; fin_heap
  llamar_principal(buffer, globales);
}

void arranque_linux_etapa3(BufferCodigo& buffer, int64_t globales) {
  pila(buffer);
  x64_emitir(buffer, "\x49\x89\x66\xF0"s);         // mov [r14-0x10],rsp    ; base_pila
  mapear(buffer, kHeap);
  x64_emitir(buffer, "\x49\x89\xC4"s               // mov r12,rax
                     "\x49\x89\x46\xE8"s           // mov [r14-0x18],rax    ; inicio_heap
                     "\x48\x05\x00\x00\x00\x01"s   // add rax,0x1000000
                     "\x49\x89\x46\xF8"s);         // mov [r14-8],rax       ; fin_heap
  llamar_principal(buffer, globales);
}

}  // namespace zovezodid
