// The base block and the start-ups of Linux programs against the
// instruction listings they follow, assembled independently by llvm-mc, and
// the stack guard's bytes.

#include "zovezodid/elf/runtime_linux.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/zovezodid/elf/llvm_mc.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/elf/arranque_linux.h"
#include "zovezodid/elf/guarda_linux.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/codificadores.h"

using namespace zovezodid;
using prueba::hex;

namespace {

// The labels are in the order the block must emit them, since the comparison covers all its bytes.
// In `print_int` the number grows backwards from a newline at rsp+0x1F: the lowest int64 needs 19
// digits, a sign and the newline, 21 of the 32 bytes, and its `neg` leaves 2^63, which the
// unsigned `div` reads correctly. `print` sends one byte more than the stored length, so 9 for
// "verdadero" covers its newline. `write` repeats on -4 (EINTR), advances after a partial write
// and goes to `fatal` on zero or any other error.
const char* const kListado = R"(
fatal:
  mov edi, 2
  lea rsi, [rip + mensaje]
  mov edx, 36
  mov eax, 1
  syscall
  mov edi, 1
  jmp exit
exit:
  mov eax, 60
  syscall
  ud2
truth:
  cmp edx, 3
  jne 1f
  mov rax, [rax]
1:
  ret
cmpstr:
  mov r8, [rcx]
  mov r9, [rax]
  lea rsi, [rcx + 8]
  lea rdi, [rax + 8]
2:
  test r8, r8
  je 3f
  test r9, r9
  je 5f
  movzx edx, byte ptr [rsi]
  movzx eax, byte ptr [rdi]
  cmp edx, eax
  jb 4f
  ja 5f
  inc rsi
  inc rdi
  dec r8
  dec r9
  jmp 2b
3:
  test r9, r9
  jne 4f
  xor eax, eax
  ret
4:
  mov rax, -1
  ret
5:
  mov eax, 1
  ret
print:
  cmp edx, 2
  je print_int
  cmp edx, 3
  je 8f
  cmp edx, 0
  je 7f
  test rax, rax
  je 6f
  lea rax, [rip + verdadero]
  jmp 8f
6:
  lea rax, [rip + falso]
  jmp 8f
7:
  lea rax, [rip + nulo]
8:
  mov rdx, [rax]
  inc rdx
  lea rsi, [rax + 8]
  jmp write
print_int:
  sub rsp, 0x20
  mov r8, rax
  lea rsi, [rsp + 0x1F]
  lea r10, [rsp + 0x20]
  mov byte ptr [rsi], 0x0A
  mov ebx, 10
  test rax, rax
  jns 1f
  neg rax
1:
  xor edx, edx
  div rbx
  add dl, 0x30
  dec rsi
  mov [rsi], dl
  test rax, rax
  jne 1b
  test r8, r8
  jns 2f
  dec rsi
  mov byte ptr [rsi], 0x2D
2:
  mov rdx, r10
  sub rdx, rsi
  call write
  add rsp, 0x20
  ret
write:
  test rdx, rdx
  je 3f
  mov edi, 1
  mov eax, 1
  syscall
  cmp rax, -4
  je write
  test rax, rax
  jle fatal
  cmp rax, rdx
  ja fatal
  add rsi, rax
  sub rdx, rax
  jmp write
3:
  ret
mensaje:
  .ascii "Quivrena: error de ejecucion x86-64\n"
verdadero:
  .quad 9
  .ascii "verdadero\n"
falso:
  .quad 5
  .ascii "falso\n"
nulo:
  .quad 4
  .ascii "nulo\n"
)";

// Positions of labels, read back through rel32 fields that refer to them
// from the end of the code.
std::vector<int64_t> posiciones(BufferCodigo b, const std::vector<std::string>& etiquetas) {
  // `b` is a copy, so the fields added here never reach the caller's buffer. They form a row of
  // 4-byte fields from `fin`, one for each label in the order asked.
  const int64_t fin = b.posicion;
  for (const std::string& e : etiquetas) x64_rel32(b, "", e);
  const std::string codigo = x64_ensamblar(b);
  std::vector<int64_t> p;
  for (size_t i = 0; i < etiquetas.size(); ++i) {
    const int64_t campo = fin + 4 * static_cast<int64_t>(i);
    int32_t d = 0;
    // The field is little-endian; going through unsigned char keeps a byte of 0x80 or more from
    // spreading its sign over the higher bytes.
    for (int k = 0; k < 4; ++k) d |= int32_t{static_cast<unsigned char>(codigo[campo + k])} << (8 * k);
    // A rel32 counts from the end of its field. With three bytes before the 387-byte block, `fin`
    // is 390; the field for `fatal` ends at 394 and holds -391, which gives position 3.
    p.push_back(campo + 4 + d);
  }
  return p;
}

TEST(RuntimeLinux, BloqueComoElListado) {
  BufferCodigo b = nuevo_buffer_codigo();
  runtime_linux(b);
  // 387 is 306 bytes of instructions and 81 of data: the 36-byte message and the three texts with
  // their 8-byte lengths (18, 14 and 13).
  ASSERT_EQ(b.posicion, 387);
  EXPECT_TRUE(b.lista_datos.empty());
  const std::string nuestro = x64_ensamblar(b);
  const std::string llvm = prueba_elf::ensamblar_llvm_mc(kListado);
  // An empty result means the tools did not run, so the test stops here instead of reporting a
  // difference in the bytes.
  ASSERT_FALSE(llvm.empty()) << "llvm-mc and objcopy are needed";
  EXPECT_EQ(hex(nuestro), hex(llvm));
}

TEST(RuntimeLinux, EtiquetasEnSuSitioYSinParches) {
  BufferCodigo b = nuevo_buffer_codigo();
  x64_emitir(b, "\x90\x90\x90");  // the block does not depend on where it starts
  runtime_linux(b);
  // The expected offsets count from the start of the block, so the three leading bytes are taken
  // off each position in the comparison below.
  const std::vector<int64_t> p =
      posiciones(b, {"fatal", "exit", "truth", "cmpstr", "print", "print_int", "write"});
  const std::vector<int64_t> esperadas = {0x000, 0x01F, 0x028, 0x031, 0x079, 0x0B2, 0x100};
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i] - 3, esperadas[i]) << i;

  BufferCodigo solo = nuevo_buffer_codigo();
  runtime_linux(solo);
  // These bytes are taken before assembly. Equality afterwards shows that the block's own jumps
  // and data references are already final when `runtime_linux` returns.
  const std::string antes = codigo_buffer(solo);
  EXPECT_EQ(x64_ensamblar(solo), antes);  // nothing to patch
}

// The start-up tables, with each rel32 field shown as its target.
struct CasoArranque {
  const char* nombre;
  void (*emitir)(BufferCodigo&, int64_t);
  int64_t globales;
  std::string esperado;
};

// This fragment and `kMmapHeap` differ only in the four bytes after BE. Every start-up has the
// first one; stages 2 and 3 add the second after the register set-up.
const std::string kMmapPila = "31 FF BE 00 00 10 00 BA 03 00 00 00 41 BA 22 00 00 00 49 C7 C0 FF FF FF FF "
                              "45 31 C9 B8 09 00 00 00 0F 05 48 85 C0 0F 88 [fatal] ";
const std::string kMmapHeap = "31 FF BE 00 00 00 01 BA 03 00 00 00 41 BA 22 00 00 00 49 C7 C0 FF FF FF FF "
                              "45 31 C9 B8 09 00 00 00 0F 05 48 85 C0 0F 88 [fatal] ";
const std::string kRegistros = "4C 8D B0 00 10 00 00 48 8D A0 00 00 10 00 45 31 ED ";
const std::string kFinal = "49 89 E7 E8 [fn:0] 31 FF E9 [exit]";

TEST(ArranqueLinux, BytesDeLasTablas) {
  // Each global adds the four bytes 6A 00 6A 00 just before `kFinal`, so they come after all the
  // other set-up and before the call to fn:0.
  const std::vector<CasoArranque> casos = {
      {"etapa1 sin globales", arranque_linux, 0, kMmapPila + kRegistros + kFinal},
      {"etapa1 dos globales", arranque_linux, 2, kMmapPila + kRegistros + "6A 00 6A 00 6A 00 6A 00 " + kFinal},
      {"etapa2", arranque_linux_etapa2, 1,
       kMmapPila + kRegistros + kMmapHeap + "49 89 C4 48 05 00 00 00 01 49 89 46 F8 6A 00 6A 00 " + kFinal},
      {"etapa3", arranque_linux_etapa3, 1,
       kMmapPila + kRegistros + "49 89 66 F0 " + kMmapHeap +
           "49 89 C4 49 89 46 E8 48 05 00 00 00 01 49 89 46 F8 6A 00 6A 00 " + kFinal},
  };
  for (const CasoArranque& c : casos) {
    BufferCodigo b = nuevo_buffer_codigo();
    c.emitir(b, c.globales);
    EXPECT_EQ(prueba::vista(b), prueba::normal(c.esperado)) << c.nombre;
  }
}

TEST(ArranqueLinux, Longitudes) {
  // The bases are sums of the fragments above: 44 + 17 + 15 = 76 for stage 1; stage 2 adds 44 for
  // the second mapping and 13 to record it, giving 133; stage 3 has two more stores of 4 bytes,
  // giving 141. With 128 globals stage 1 takes 76 + 512 = 588.
  const std::pair<void (*)(BufferCodigo&, int64_t), int64_t> familia[] = {
      {arranque_linux, 76}, {arranque_linux_etapa2, 133}, {arranque_linux_etapa3, 141}};
  for (const auto& [emitir, base] : familia) {
    for (int64_t g : {0, 1, 128}) {
      BufferCodigo b = nuevo_buffer_codigo();
      emitir(b, g);
      EXPECT_EQ(b.posicion, base + 4 * g);
    }
  }
}

// The guard compares rsp - 0x1000 with r14, so it goes to `fatal` while there are still bytes left
// above r14. The llvm-mc text stops before the branch, because `fatal` is not defined there.
TEST(GuardaLinux, HolguraSobreR14) {
  BufferCodigo b = nuevo_buffer_codigo();
  x64_guarda_pila_linux(b);
  EXPECT_EQ(prueba::vista(b), "4C 8D 9C 24 00 F0 FF FF 4D 39 F3 0F 82 [fatal]");
  const std::string llvm = prueba_elf::ensamblar_llvm_mc("lea r11, [rsp - 0x1000]\ncmp r11, r14\n");
  EXPECT_EQ(hex(llvm), "4C 8D 9C 24 00 F0 FF FF 4D 39 F3");
}

}  // namespace
