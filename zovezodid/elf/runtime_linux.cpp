#include "zovezodid/elf/runtime_linux.h"

#include <string>

#include "zovezodid/x64/buffer.h"

// The block is position-independent: offsets in the comments are from its
// first byte, and every jump, call and address inside it is a fixed
// displacement to one of them. Register contracts:
//
//   fatal      -                        does not return (status 1)
//   exit       edi = status             does not return
//   truth      rax/rdx = value          rax = a cadena's length, else payload
//   cmpstr     rcx, rax = cadenas       rax = -1, 0, 1; rdx rsi rdi r8 r9
//   print      rax/rdx = value          rax rcx rdx rsi rdi r11 (+ print_int)
//   print_int  rax = entero             rax rbx rcx rdx rsi rdi r8 r10 r11
//   write      rsi = bytes, rdx = n     rax rcx rdx rsi rdi r11

namespace zovezodid {

using namespace std::string_literals;

namespace {

// 0x000: the message to standard error, its result ignored, then status 1.
const std::string kFatal =
    "\xBF\x02\x00\x00\x00"s          // mov edi,2
    "\x48\x8D\x35\x26\x01\x00\x00"s  // lea rsi,[rip+0x126]     ; 0x132 message
    "\xBA\x24\x00\x00\x00"s          // mov edx,36
    "\xB8\x01\x00\x00\x00"s          // mov eax,1               ; write
    "\x0F\x05"s                      // syscall
    "\xBF\x01\x00\x00\x00"s          // mov edi,1
    "\xEB\x00"s;                     // jmp 0x01F

// 0x01F
const std::string kExit =
    "\xB8\x3C\x00\x00\x00"s  // mov eax,60              ; exit
    "\x0F\x05"s              // syscall
    "\x0F\x0B"s;             // ud2

// 0x028
const std::string kTruth =
    "\x83\xFA\x03"s  // cmp edx,3
    "\x75\x03"s      // jne 0x030
    "\x48\x8B\x00"s  // mov rax,[rax]
    "\xC3"s;         // 0x030: ret

// 0x031
const std::string kCmpstr =
    "\x4C\x8B\x01"s                  // mov r8,[rcx]
    "\x4C\x8B\x08"s                  // mov r9,[rax]
    "\x48\x8D\x71\x08"s              // lea rsi,[rcx+8]
    "\x48\x8D\x78\x08"s              // lea rdi,[rax+8]
    "\x4D\x85\xC0"s                  // 0x03F: test r8,r8
    "\x74\x1F"s                      // je 0x063
    "\x4D\x85\xC9"s                  // test r9,r9
    "\x74\x2A"s                      // je 0x073
    "\x0F\xB6\x16"s                  // movzx edx,byte [rsi]
    "\x0F\xB6\x07"s                  // movzx eax,byte [rdi]
    "\x39\xC2"s                      // cmp edx,eax
    "\x72\x18"s                      // jb 0x06B
    "\x77\x1E"s                      // ja 0x073
    "\x48\xFF\xC6"s                  // inc rsi
    "\x48\xFF\xC7"s                  // inc rdi
    "\x49\xFF\xC8"s                  // dec r8
    "\x49\xFF\xC9"s                  // dec r9
    "\xEB\xDC"s                      // jmp 0x03F
    "\x4D\x85\xC9"s                  // 0x063: test r9,r9
    "\x75\x03"s                      // jne 0x06B
    "\x31\xC0"s                      // xor eax,eax
    "\xC3"s                          // ret
    "\x48\xC7\xC0\xFF\xFF\xFF\xFF"s  // 0x06B: mov rax,-1
    "\xC3"s                          // ret
    "\xB8\x01\x00\x00\x00"s          // 0x073: mov eax,1
    "\xC3"s;                         // ret

// 0x079
const std::string kPrint =
    "\x83\xFA\x02"s                  // cmp edx,2
    "\x74\x34"s                      // je 0x0B2                ; print_int
    "\x83\xFA\x03"s                  // cmp edx,3
    "\x74\x23"s                      // je 0x0A6
    "\x83\xFA\x00"s                  // cmp edx,0
    "\x74\x17"s                      // je 0x09F
    "\x48\x85\xC0"s                  // test rax,rax
    "\x74\x09"s                      // je 0x096
    "\x48\x8D\x05\xC2\x00\x00\x00"s  // lea rax,[rip+0xC2]      ; 0x156 verdadero
    "\xEB\x10"s                      // jmp 0x0A6
    "\x48\x8D\x05\xCB\x00\x00\x00"s  // 0x096: lea rax,[rip+0xCB] ; 0x168 falso
    "\xEB\x07"s                      // jmp 0x0A6
    "\x48\x8D\x05\xD0\x00\x00\x00"s  // 0x09F: lea rax,[rip+0xD0] ; 0x176 nulo
    "\x48\x8B\x10"s                  // 0x0A6: mov rdx,[rax]
    "\x48\xFF\xC2"s                  // inc rdx                 ; and the newline
    "\x48\x8D\x70\x08"s              // lea rsi,[rax+8]
    "\xEB\x4E"s;                     // jmp 0x100               ; write

// 0x0B2: the decimal text and a newline, built downwards in 32 bytes.
const std::string kPrintInt =
    "\x48\x83\xEC\x20"s      // sub rsp,0x20
    "\x49\x89\xC0"s          // mov r8,rax
    "\x48\x8D\x74\x24\x1F"s  // lea rsi,[rsp+0x1F]
    "\x4C\x8D\x54\x24\x20"s  // lea r10,[rsp+0x20]
    "\xC6\x06\x0A"s          // mov byte [rsi],0x0A
    "\xBB\x0A\x00\x00\x00"s  // mov ebx,10
    "\x48\x85\xC0"s          // test rax,rax
    "\x79\x03"s              // jns 0x0D3
    "\x48\xF7\xD8"s          // neg rax
    "\x31\xD2"s              // 0x0D3: xor edx,edx
    "\x48\xF7\xF3"s          // div rbx
    "\x80\xC2\x30"s          // add dl,0x30
    "\x48\xFF\xCE"s          // dec rsi
    "\x88\x16"s              // mov [rsi],dl
    "\x48\x85\xC0"s          // test rax,rax
    "\x75\xEE"s              // jne 0x0D3
    "\x4D\x85\xC0"s          // test r8,r8
    "\x79\x06"s              // jns 0x0F0
    "\x48\xFF\xCE"s          // dec rsi
    "\xC6\x06\x2D"s          // mov byte [rsi],0x2D
    "\x4C\x89\xD2"s          // 0x0F0: mov rdx,r10
    "\x48\x29\xF2"s          // sub rdx,rsi
    "\xE8\x05\x00\x00\x00"s  // call 0x100
    "\x48\x83\xC4\x20"s      // add rsp,0x20
    "\xC3"s;                 // ret

// 0x100: standard output until the count is written; an interrupted call is
// repeated, an error or an impossible count is fatal.
const std::string kWrite =
    "\x48\x85\xD2"s              // 0x100: test rdx,rdx
    "\x74\x2C"s                  // je 0x131
    "\xBF\x01\x00\x00\x00"s      // mov edi,1
    "\xB8\x01\x00\x00\x00"s      // mov eax,1               ; write
    "\x0F\x05"s                  // syscall
    "\x48\x83\xF8\xFC"s          // cmp rax,-4              ; EINTR
    "\x74\xE9"s                  // je 0x100
    "\x48\x85\xC0"s              // test rax,rax
    "\x0F\x8E\xE0\xFE\xFF\xFF"s  // jle 0x000
    "\x48\x39\xD0"s              // cmp rax,rdx
    "\x0F\x87\xD7\xFE\xFF\xFF"s  // ja 0x000
    "\x48\x01\xC6"s              // add rsi,rax
    "\x48\x29\xC2"s              // sub rdx,rax
    "\xEB\xCF"s                  // jmp 0x100
    "\xC3"s;                     // 0x131: ret

// 0x132: the message, then three cadena records (length, bytes, newline).
const std::string kTextos =
    "Quivrena: error de ejecucion x86-64\n"s
    "\x09\x00\x00\x00\x00\x00\x00\x00verdadero\n"s  // 0x156
    "\x05\x00\x00\x00\x00\x00\x00\x00" "falso\n"s   // 0x168
    "\x04\x00\x00\x00\x00\x00\x00\x00nulo\n"s;      // 0x176

}  // namespace

void runtime_linux(BufferCodigo& buffer) {
  x64_etiqueta(buffer, "fatal");
  x64_emitir(buffer, kFatal);
  x64_etiqueta(buffer, "exit");
  x64_emitir(buffer, kExit);
  x64_etiqueta(buffer, "truth");
  x64_emitir(buffer, kTruth);
  x64_etiqueta(buffer, "cmpstr");
  x64_emitir(buffer, kCmpstr);
  x64_etiqueta(buffer, "print");
  x64_emitir(buffer, kPrint);
  x64_etiqueta(buffer, "print_int");
  x64_emitir(buffer, kPrintInt);
  x64_etiqueta(buffer, "write");
  x64_emitir(buffer, kWrite);
  x64_emitir(buffer, kTextos);
}

}  // namespace zovezodid
