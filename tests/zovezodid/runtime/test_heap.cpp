// The allocator and the collector driven by hand-written code that reads
// the block headers and the runtime context and prints them: block sizes,
// first fit with splitting, whole blocks, the bump limit, the threshold,
// the sweep (merged runs, the free list's order, the lowered top) and the
// registers each routine keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/runtime/programa_a_mano.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"

namespace {

using namespace zovezodid::x64;
using zovezodid::BufferCodigo;

constexpr int kPilaGris = -48;
constexpr int kListaLibre = -40;
constexpr int kAsignado = -32;
constexpr int kInicioHeap = -24;
constexpr int kFinHeap = -8;

// Local slot k of the hand-written main function.
Mem<64> carga_local(int k) { return qword[rbp - 16 * (k + 1)]; }
Mem<64> etiqueta_local(int k) { return qword[rbp - 16 * (k + 1) + 8]; }

// Helpers that write code: print a number, offsets from inicio_heap.
struct Mano {
  Ensamblador& a;

  void imprimir_rax() { a.call("print_int"); }
  // rax - inicio_heap
  void imprimir_desplazamiento() {
    a.sub(rax, qword[r14 + kInicioHeap]);
    imprimir_rax();
  }
  void imprimir(Mem<64> m) {
    a.mov(rax, m);
    imprimir_rax();
  }
  void pedir(int64_t bytes) {
    a.mov(rdi, bytes);
    a.call("xh_alloc");
  }
  // The block of the object in rax into local k, with the tag given.
  void guardar(int k, int tag) {
    a.mov(carga_local(k), rax);
    a.mov(etiqueta_local(k), tag);
  }
  void recoger() {
    a.mov(qword[r14 + kAsignado], 0x400000);
    a.call("xg_gc");
  }
};

wine::ResultadoWine correr(const std::function<void(Mano&)>& codigo, int locales = 0) {
  return wine::ejecutar_imagen_en_wine(zovezodid::prueba::imagen_a_mano(
      [&](BufferCodigo& b) {
        Ensamblador a(b);
        Mano m{a};
        codigo(m);
      },
      locales));
}

void esperar(const wine::ResultadoWine& r, const std::string& salida, int estado = 0) {
  EXPECT_EQ(r.estado, estado) << ::testing::PrintToString(r);
  EXPECT_EQ(r.salida, salida);
  EXPECT_EQ(r.errores, "");
}

// Size rounded up to 16 with the 32-byte header; blocks tile the heap from
// its start; estado 0; asignado_desde_gc counts whole blocks.
TEST(Asignar, TamanosContiguosYCuenta) {
  std::string esperado;
  int64_t desplazamiento = 0;
  const int64_t pedidos[] = {1, 16, 17, 32, 33, 100};
  const int64_t tamanos[] = {48, 48, 64, 64, 80, 144};
  for (int i = 0; i < 6; ++i) {
    esperado += std::to_string(desplazamiento) + "\n" + std::to_string(tamanos[i]) + "\n0\n";
    desplazamiento += tamanos[i];
  }
  esperado += std::to_string(desplazamiento) + "\n" + std::to_string(desplazamiento) + "\n";
  esperar(correr([&](Mano& m) {
            for (int64_t p : pedidos) {
              m.pedir(p);
              m.a.push(rax);
              m.a.sub(rax, 32);
              m.imprimir_desplazamiento();
              m.a.pop(rax);
              m.a.push(rax);
              m.imprimir(qword[rax - 32]);
              m.a.pop(rax);
              m.imprimir(qword[rax - 24]);
            }
            m.a.mov(rax, r12);
            m.imprimir_desplazamiento();
            m.imprimir(qword[r14 + kAsignado]);
          }),
          esperado);
}

TEST(Asignar, CeroBytesEsFatal) {
  esperar(correr([](Mano& m) {
            m.a.mov(eax, 7);
            m.imprimir_rax();
            m.pedir(0);
            m.imprimir_rax();
          }),
          "7\n", 1);
}

TEST(Asignar, TamanoQueDesbordaEsFatal) {
  for (int64_t pedido :
       {int64_t{-1}, int64_t{-47}, int64_t{-64}, INT64_MIN, int64_t{0x7FFFFFFFFFFFFFF0}}) {
    esperar(correr([&](Mano& m) {
              m.a.mov(eax, 7);
              m.imprimir_rax();
              m.pedir(pedido);
              m.imprimir_rax();
            }),
            "7\n", 1);
  }
}

// The bump pointer may reach fin_heap exactly, never pass it.
TEST(Asignar, HastaElFinExactoYNoMas) {
  esperar(correr([](Mano& m) {
            m.a.mov(r12, qword[r14 + kFinHeap]);
            m.a.sub(r12, 48);
            m.pedir(16);
            m.a.mov(rax, r12);
            m.a.sub(rax, qword[r14 + kFinHeap]);
            m.imprimir_rax();
            m.pedir(1);
            m.imprimir_rax();
          }),
          "0\n", 1);
}

// Below the threshold nothing is touched, not even pila_gris.
TEST(Recoger, PorDebajoDelUmbralNoHaceNada) {
  esperar(correr([](Mano& m) {
            m.pedir(100);
            m.a.mov(qword[r14 + kPilaGris], 12345);
            m.a.mov(qword[r14 + kAsignado], 0x3FFFFF);
            m.a.call("xg_gc");
            m.imprimir(qword[r14 + kPilaGris]);
            m.imprimir(qword[r14 + kAsignado]);
            m.a.mov(rax, r12);
            m.imprimir_desplazamiento();
            m.a.mov(qword[r14 + kAsignado], 0x400000);
            m.a.call("xg_gc");
            m.imprimir(qword[r14 + kPilaGris]);
            m.imprimir(qword[r14 + kAsignado]);
            m.a.mov(rax, r12);
            m.imprimir_desplazamiento();
          }),
          "12345\n4194303\n144\n0\n0\n0\n");
}

// Blocks A (144), B (48), C (240): only B is referred to (a cadena in local
// 0); C's address as an entero and A's as a real are no references. After
// the sweep C has gone back to the bump space and A is the one free block;
// then first fit splits it, hands out a block 16 bytes too large whole, and
// bumps when nothing fits.
TEST(Recoger, BarridoPrimerAjusteYDivision) {
  esperar(correr(
              [](Mano& m) {
                Ensamblador& a = m.a;
                m.pedir(100);
                m.guardar(2, 5);
                m.pedir(16);
                m.guardar(0, 3);
                m.pedir(200);
                m.guardar(1, 2);
                m.recoger();
                a.mov(rax, r12);
                m.imprimir_desplazamiento();  // 192
                a.mov(rax, qword[r14 + kListaLibre]);
                m.imprimir_desplazamiento();  // 0
                a.mov(rdi, qword[r14 + kInicioHeap]);
                m.imprimir(qword[rdi]);       // 144
                m.imprimir(qword[rdi + 8]);   // -1
                m.imprimir(qword[rdi + 16]);  // 0
                a.mov(rax, carga_local(0));
                m.imprimir(qword[rax - 24]);  // 0: B in use
                m.imprimir(qword[r14 + kAsignado]);  // 0
                // Split: 48 taken, 96 left in A's place on the list.
                m.pedir(16);
                a.sub(rax, 32);
                m.imprimir_desplazamiento();  // 0
                a.mov(rdi, qword[r14 + kInicioHeap]);
                m.imprimir(qword[rdi]);       // 48
                m.imprimir(qword[rdi + 48]);  // 96
                m.imprimir(qword[rdi + 56]);  // -1
                a.mov(rax, qword[r14 + kListaLibre]);
                m.imprimir_desplazamiento();  // 48
                m.imprimir(qword[r14 + kAsignado]);  // 48
                // 80 wanted of 96: the whole block, counted whole.
                m.pedir(40);
                a.push(rax);
                a.sub(rax, 32);
                m.imprimir_desplazamiento();  // 48
                a.pop(rax);
                m.imprimir(qword[rax - 32]);  // 96
                m.imprimir(qword[r14 + kAsignado]);  // 144
                m.imprimir(qword[r14 + kListaLibre]);  // 0
                // Nothing free: from the bump pointer.
                m.pedir(16);
                a.sub(rax, 32);
                m.imprimir_desplazamiento();  // 192
              },
              3),
          "192\n0\n144\n-1\n0\n0\n0\n0\n48\n96\n-1\n48\n48\n48\n96\n144\n0\n192\n");
}

// Five blocks of 48 with B and D referred to: the free list holds C then A
// (descending addresses) and E's run has lowered the top. Then with only a
// new block above them referred to, A to D merge into one run of 192.
TEST(Recoger, CorridasFundidasYOrdenDeLaLista) {
  esperar(correr(
              [](Mano& m) {
                Ensamblador& a = m.a;
                for (int k = 0; k < 5; ++k) {
                  m.pedir(16);
                  m.guardar(k, 2);
                }
                a.mov(etiqueta_local(1), 3);
                a.mov(etiqueta_local(3), 4);
                // D is an arreglo of no elements with its slots inline.
                a.mov(rax, carga_local(3));
                a.mov(qword[rax], 0);
                a.lea(rcx, rax + 32);
                a.mov(qword[rax + 16], rcx);
                m.recoger();
                a.mov(rax, r12);
                m.imprimir_desplazamiento();  // 192
                a.mov(rax, qword[r14 + kListaLibre]);
                a.push(rax);
                m.imprimir_desplazamiento();  // 96: C
                a.pop(rax);
                a.mov(rax, qword[rax + 16]);
                m.imprimir_desplazamiento();  // 0: A
                a.mov(rax, qword[r14 + kInicioHeap]);
                m.imprimir(qword[rax + 16]);  // 0: end of the list
                // Now only a block too large for the free ones.
                a.mov(etiqueta_local(1), 2);
                a.mov(etiqueta_local(3), 2);
                m.pedir(100);
                m.guardar(4, 3);
                m.recoger();
                a.mov(rax, r12);
                m.imprimir_desplazamiento();  // 336
                a.mov(rax, qword[r14 + kListaLibre]);
                m.imprimir_desplazamiento();  // 0
                a.mov(rdi, qword[r14 + kInicioHeap]);
                m.imprimir(qword[rdi]);       // 192
                m.imprimir(qword[rdi + 16]);  // 0
              },
              5),
          "192\n96\n0\n0\n336\n0\n192\n0\n");
}

// xh_alloc changes only rax, rdi and r12; xg_gc keeps rbx, r10 and r11.
TEST(Registros, LoQueCadaRutinaConserva) {
  const int64_t marcas[] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x9999};
  const R64 guardados[] = {rbx, rcx, rdx, rsi, r8, r9, r10, r11, rbp};
  std::string esperado;
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    for (int64_t x : marcas) esperado += std::to_string(x) + "\n";
  }
  for (int i : {0, 6, 7}) esperado += std::to_string(marcas[i]) + "\n";
  esperar(correr(
              [&](Mano& m) {
                Ensamblador& a = m.a;
                // A free block of 144 below a block in use, for the split path.
                m.pedir(100);
                m.pedir(16);
                m.guardar(0, 3);
                m.recoger();
                // The frame pointer, twice: the stack stays a sequence of pairs.
                a.push(rbp);
                a.push(rbp);
                for (int vuelta = 0; vuelta < 2; ++vuelta) {
                  for (int i = 0; i < 8; ++i) a.mov(guardados[i], marcas[i]);
                  a.mov(rbp, marcas[8]);
                  m.pedir(vuelta == 0 ? 16 : 1000);  // split, then bump
                  for (int i = 8; i >= 0; --i) a.push(guardados[i]);
                  a.mov(rbp, qword[rsp + 72]);
                  for (int i = 0; i < 9; ++i) {
                    a.pop(rax);
                    m.imprimir_rax();
                  }
                }
                for (int i = 0; i < 8; ++i) a.mov(guardados[i], marcas[i]);
                a.mov(qword[r14 + kAsignado], 0x400000);
                a.call("xg_gc");
                a.push(r11);
                a.push(r10);
                a.mov(rax, rbx);
                m.imprimir_rax();
                a.pop(rax);
                m.imprimir_rax();
                a.pop(rax);
                m.imprimir_rax();
                a.pop(rbp);
                a.pop(rbp);
              },
              1),
          esperado);
}

}  // namespace
