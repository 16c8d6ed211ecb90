#include "tests/zovezodid/runtime/arnes_procesos.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cstring>
#include <utility>

#include "zovezodid/runtime/procesos.h"
#include "zovezodid/x64/ensamblador.h"

using namespace zovezodid;
using namespace zovezodid::x64;

namespace prueba_sistema {

namespace {

const char* const kSlots[] = {
    "iat_get",       "iat_utf",        "iat_close",      "iat_lasterror", "iat_duplicate",
    "iat_attrinit",  "iat_attrupdate", "iat_attrdelete", "iat_createproc", "iat_waitproc",
    "iat_exitcode",  "iat_pipe",       "iat_openproc",   "iat_terminateproc",
};
constexpr int kNumSlots = static_cast<int>(std::size(kSlots));

constexpr uint64_t kCentinelas[4] = {0x1111111111111111, 0x2222222222222222, 0x3333333333333333,
                                     0x5555555555555555};
constexpr size_t kTamanoHeap = size_t{16} << 20;

ArnesProcesos* g_actual = nullptr;

template <int I>
__attribute__((ms_abi)) uint64_t trampolin(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                                           uint64_t f, uint64_t g, uint64_t h, uint64_t i, uint64_t j) {
  const uint64_t x[8] = {a, b, c, d, e, f, g, h};
  g_actual->noveno = i;
  g_actual->decimo = j;
  if (reinterpret_cast<uintptr_t>(&e) % 16 != 0) ++g_actual->desalineadas;
  return g_actual->despachar(I, x);
}

template <int... I>
constexpr std::array<void*, sizeof...(I)> trampolines(std::integer_sequence<int, I...>) {
  return {reinterpret_cast<void*>(&trampolin<I>)...};
}
const auto kTrampolines = trampolines(std::make_integer_sequence<int, kNumSlots>{});

}  // namespace

ArnesProcesos::ArnesProcesos() {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  {
    // entrada(rdi = values, rsi = count, rdx = routine, rcx = out, r8 = heap)
    Ensamblador a(b);
    Local bucle = a.local(), listo = a.local();
    a.etiqueta("arnes:entrada");
    for (R64 r : {rbx, rbp, r12, r13, r14, r15}) a.push(r);
    a.mov(qword[etq("arnes:pila")], rsp);
    a.mov(qword[etq("arnes:salida")], rcx);
    a.mov(r12, r8);
    a.mov(r11, rdx);
    a.ligar(bucle);
    a.test(rsi, rsi);
    a.jcc(Cc::e, listo);
    a.push(qword[rdi + 8]);
    a.push(qword[rdi]);
    a.add(rdi, 16);
    a.dec(rsi);
    a.jmp(bucle);
    a.ligar(listo);
    a.mov(rbx, static_cast<int64_t>(kCentinelas[0]));
    a.mov(rbp, static_cast<int64_t>(kCentinelas[1]));
    a.mov(r13, static_cast<int64_t>(kCentinelas[2]));
    a.lea(r14, etq("arnes:gc_meta"));
    a.mov(r15, static_cast<int64_t>(kCentinelas[3]));
    a.lea(rax, rsp - 8);
    a.mov(qword[etq("arnes:pila_entrada")], rax);
    a.call(r11);
    a.mov(r10, qword[etq("arnes:salida")]);
    a.mov(qword[r10], rax);
    a.mov(qword[r10 + 8], rdx);
    a.mov(qword[r10 + 16], r12);
    a.mov(qword[r10 + 24], rbx);
    a.mov(qword[r10 + 32], rbp);
    a.mov(qword[r10 + 40], r13);
    a.mov(qword[r10 + 48], r14);
    a.mov(qword[r10 + 56], r15);
    a.xor_(eax, eax);
    a.etiqueta("arnes:fin");
    a.mov(rsp, qword[etq("arnes:pila")]);
    for (R64 r : {r15, r14, r13, r12, rbp, rbx}) a.pop(r);
    a.ret();
    a.etiqueta("fatal");
    a.mov(eax, int{kFatal});
    a.jmp("arnes:fin");
    a.etiqueta("xh_alloc");
    a.test(rdi, rdi);
    a.jcc(Cc::e, "fatal");
    a.lea(rax, rdi + 47);
    a.and_(rax, -16);
    a.mov(rdi, r12);
    a.add(r12, rax);
    a.lea(rax, rdi + 32);
    a.ret();
  }
  emitir_w17b_procesos(b);
  emitir_w17c_tuberia(b);
  emitir_w17d_senal(b);
  emitir_w110n_senal_hijo(b);
  {
    Ensamblador a(b);
    for (const char* e : {"arnes:pila", "arnes:salida", "arnes:pila_entrada"}) {
      a.etiqueta(e);
      a.bytes(std::string(8, '\0'));
    }
    // The seven context words below gc_meta; limite_pila is the first.
    a.etiqueta("arnes:contexto");
    a.bytes(std::string(56, '\0'));
    a.etiqueta("arnes:gc_meta");
    a.bytes(std::string(8, '\0'));
    for (const char* s : kSlots) {
      a.etiqueta(s);
      a.bytes(std::string(8, '\0'));
    }
    a.etiqueta("path_scratch");
    a.bytes(std::string(8192, '\0'));
    a.etiqueta("fd_table");
    a.bytes(std::string(2048, '\0'));
    a.etiqueta("proc_table");
    a.bytes(std::string(4096, '\0'));
  }
  const std::string codigo = x64_ensamblar(b);
  for (const auto& cubeta : b.etiquetas) {
    for (const auto& [nombre, pos] : cubeta) etiquetas_[nombre] = pos;
  }
  tamano_ = codigo.size();
  codigo_ = mmap(nullptr, tamano_, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(codigo_, MAP_FAILED);
  std::memcpy(codigo_, codigo.data(), tamano_);
  for (int k = 0; k < kNumSlots; ++k) {
    std::memcpy(static_cast<char*>(codigo_) + etiquetas_.at(kSlots[k]), &kTrampolines[static_cast<size_t>(k)],
                8);
  }
  heap_ = static_cast<uint8_t*>(
      mmap(nullptr, kTamanoHeap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  EXPECT_NE(heap_, MAP_FAILED);

  en("iat_lasterror", [this](const Llamada&) { return uint64_t{ultimo_error}; });
  en("iat_get", [](const Llamada& c) { return uint64_t{0x100} + static_cast<uint64_t>(-10 - static_cast<int32_t>(c.a[0])); });
  en("iat_utf", [](const Llamada& c) -> uint64_t {
    EXPECT_EQ(c.a[0], 65001u);
    EXPECT_EQ(c.a[1], 8u);
    EXPECT_EQ(static_cast<uint32_t>(c.a[5]), 4095u);
    EXPECT_NE(static_cast<uint32_t>(c.a[3]), 0u);
    const std::u16string w =
        utf16(std::string_view(reinterpret_cast<const char*>(c.a[2]), static_cast<uint32_t>(c.a[3])));
    if (w.size() > static_cast<uint32_t>(c.a[5])) return 0;
    std::memcpy(reinterpret_cast<void*>(c.a[4]), w.data(), 2 * w.size());
    return w.size();
  });
}

ArnesProcesos::~ArnesProcesos() {
  if (codigo_ && codigo_ != MAP_FAILED) munmap(codigo_, tamano_);
  if (heap_ && heap_ != MAP_FAILED) munmap(heap_, kTamanoHeap);
}

void ArnesProcesos::en(std::string_view iat, Manejador m) {
  bool existe = false;
  for (const char* s : kSlots) existe = existe || iat == s;
  EXPECT_TRUE(existe) << iat;
  manejadores_[std::string(iat)] = std::move(m);
}

uint64_t ArnesProcesos::despachar(int slot, const uint64_t* a) {
  Llamada c;
  c.iat = kSlots[slot];
  std::memcpy(c.a, a, sizeof c.a);
  llamadas.push_back(c);
  auto h = manejadores_.find(c.iat);
  if (h == manejadores_.end()) {
    inesperadas.push_back(c.iat);
    return 0;
  }
  return h->second(c);
}

std::vector<std::string> ArnesProcesos::secuencia() const {
  std::vector<std::string> r;
  for (const Llamada& c : llamadas) r.push_back(c.iat);
  return r;
}

Resultado ArnesProcesos::llamar(std::string_view rutina, const std::vector<V>& argumentos) {
  Resultado r;
  auto e = etiquetas_.find(rutina);
  EXPECT_NE(e, etiquetas_.end()) << rutina;
  if (e == etiquetas_.end()) return r;
  std::vector<uint64_t> entradas;
  for (const V& v : argumentos) {
    entradas.push_back(v.carga);
    entradas.push_back(v.etiqueta);
  }
  uint64_t salida[8] = {};
  char* base = static_cast<char*>(codigo_);
  std::memcpy(base + etiquetas_.at("arnes:contexto"), &limite_pila, 8);
  auto f = reinterpret_cast<int (*)(const uint64_t*, uint64_t, void*, uint64_t*, uint8_t*)>(
      base + etiquetas_.at("arnes:entrada"));
  g_actual = this;
  llamadas.clear();
  r.fin = f(entradas.data(), argumentos.size(), base + e->second, salida, heap_);
  g_actual = nullptr;
  std::memcpy(&pila_entrada, base + etiquetas_.at("arnes:pila_entrada"), 8);
  r.valor = V{salida[0], salida[1]};
  r.asignado = r.fin == kValor ? salida[2] - reinterpret_cast<uint64_t>(heap_) : 0;
  const uint64_t r14 = reinterpret_cast<uint64_t>(base + etiquetas_.at("arnes:gc_meta"));
  r.registros_intactos = r.fin == kValor && salida[3] == kCentinelas[0] && salida[4] == kCentinelas[1] &&
                         salida[5] == kCentinelas[2] && salida[6] == r14 && salida[7] == kCentinelas[3];
  return r;
}

V ArnesProcesos::cadena(std::string_view texto) {
  std::string registro(8, '\0');
  const uint64_t n = texto.size();
  std::memcpy(registro.data(), &n, 8);
  registro += texto;
  registro += '\n';
  propias_.push_back(std::move(registro));
  return V{reinterpret_cast<uint64_t>(propias_.back().data()), 3};
}

V ArnesProcesos::arreglo(const std::vector<V>& valores) {
  std::string registro(32 + 16 * valores.size(), '\0');
  propias_.push_back(std::move(registro));
  auto* w = reinterpret_cast<uint64_t*>(propias_.back().data());
  w[0] = w[1] = valores.size();
  w[2] = reinterpret_cast<uint64_t>(w + 4);
  for (size_t k = 0; k < valores.size(); ++k) {
    w[4 + 2 * k] = valores[k].carga;
    w[5 + 2 * k] = valores[k].etiqueta;
  }
  return V{reinterpret_cast<uint64_t>(w), 4};
}

char16_t* ArnesProcesos::path_scratch() const {
  return reinterpret_cast<char16_t*>(static_cast<char*>(codigo_) + etiquetas_.at("path_scratch"));
}

uint64_t* ArnesProcesos::fd_table() const {
  return reinterpret_cast<uint64_t*>(static_cast<char*>(codigo_) + etiquetas_.at("fd_table"));
}

uint64_t* ArnesProcesos::proc_table() const {
  return reinterpret_cast<uint64_t*>(static_cast<char*>(codigo_) + etiquetas_.at("proc_table"));
}

}  // namespace prueba_sistema
