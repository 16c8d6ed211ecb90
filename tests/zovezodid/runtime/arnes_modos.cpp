#include "tests/zovezodid/runtime/arnes_modos.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cstring>
#include <utility>

#include "zovezodid/runtime/sockets_modos.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"

using namespace zovezodid;
using namespace zovezodid::x64;

namespace prueba_modos {

void PrintTo(const V& v, std::ostream* os) {
  *os << "{" << static_cast<int64_t>(v.carga) << ", tag " << v.etiqueta << "}";
}

namespace {

// Windows functions, then the stand-in routines with their argument counts.
const char* const kSlots[] = {
    "iat_get",        "iat_filetype", "iat_lasterror",  "iat_wsageterror", "iat_wsapoll",      "iat_ioctlsocket",
    "iat_setsockopt", "iat_shutdown", "iat_getsockopt", "iat_peekpipe",    "iat_setpipestate", "w19a_aceptar",
    "w18a_cerrar",    "w18b_conectar",
};
constexpr int kNumSlots = static_cast<int>(std::size(kSlots));
constexpr int kPrimeraRutina = 11;
constexpr int kArgumentosRutina[] = {1, 1, 3};

constexpr uint64_t kCentinelas[4] = {0x1111111111111111, 0x2222222222222222, 0x3333333333333333,
                                     0x5555555555555555};
constexpr size_t kTamanoHeap = size_t{16} << 20;

ArnesModos* g_actual = nullptr;

template <int I>
__attribute__((ms_abi)) uint64_t trampolin(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                                           uint64_t f) {
  const uint64_t x[6] = {a, b, c, d, e, f};
  // The fifth argument lies 40 bytes above the stack pointer of the callee's
  // entry, which the caller keeps at 8 modulo 16.
  if (reinterpret_cast<uintptr_t>(&e) % 16 != 0) ++g_actual->desalineadas;
  return g_actual->despachar(I, x);
}

template <int... I>
constexpr std::array<void*, sizeof...(I)> trampolines(std::integer_sequence<int, I...>) {
  return {reinterpret_cast<void*>(&trampolin<I>)...};
}
const auto kTrampolines = trampolines(std::make_integer_sequence<int, kNumSlots>{});

std::string slot_de(int k) { return k < kPrimeraRutina ? kSlots[k] : std::string("arnes:") + kSlots[k]; }

}  // namespace

ArnesModos::ArnesModos() {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  {
    // entrada(rdi = values, rsi = count, rdx = routine, rcx = out,
    //         r8 = r14, r9 = heap)
    Ensamblador a(b);
    Local bucle = a.local(), listo = a.local();
    a.etiqueta("arnes:entrada");
    for (R64 r : {rbx, rbp, r12, r13, r14, r15}) a.push(r);
    a.mov(qword[etq("arnes:pila")], rsp);
    a.mov(qword[etq("arnes:salida")], rcx);
    a.mov(r12, r9);
    a.mov(r14, r8);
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
    a.mov(r15, static_cast<int64_t>(kCentinelas[3]));
    a.lea(rax, rsp - 8);
    a.mov(qword[etq("arnes:rsp")], rax);
    a.call(r11);
    a.mov(r10, qword[etq("arnes:salida")]);
    a.mov(qword[r10], rax);
    a.mov(qword[r10 + 8], rdx);
    a.mov(qword[r10 + 16], rbx);
    a.mov(qword[r10 + 24], rbp);
    a.mov(qword[r10 + 32], r13);
    a.mov(qword[r10 + 40], r14);
    a.mov(qword[r10 + 48], r15);
    a.mov(qword[r10 + 56], r12);
    a.xor_(eax, eax);
    a.etiqueta("arnes:fin");
    a.mov(rsp, qword[etq("arnes:pila")]);
    for (R64 r : {r15, r14, r13, r12, rbp, rbx}) a.pop(r);
    a.ret();
    a.etiqueta("fatal");
    a.mov(eax, int{kFatal});
    a.jmp("arnes:fin");
    // xh_alloc: changes only rax, rdi, r12 and the flags.
    a.etiqueta("xh_alloc");
    a.test(rdi, rdi);
    a.jcc(Cc::e, "fatal");
    a.lea(rax, rdi + 47);
    a.and_(rax, -16);
    a.mov(rdi, r12);
    a.add(r12, rax);
    a.lea(rax, rdi + 32);
    a.ret();
    // Stand-ins: rcx = their arguments, edx = how many; an entero back.
    for (int k = kPrimeraRutina; k < kNumSlots; ++k) {
      a.etiqueta(kSlots[k]);
      a.push(rbp);
      a.mov(rbp, rsp);
      a.and_(rsp, -16);
      a.sub(rsp, 32);
      a.lea(rcx, rbp + 16);
      a.mov(edx, kArgumentosRutina[k - kPrimeraRutina]);
      a.call_iat(slot_de(k));
      a.mov(edx, 2);
      a.mov(rsp, rbp);
      a.pop(rbp);
      a.ret();
    }
  }
  emitir_w110n_esperar_sockets(b);
  emitir_w110n_pipe(b);
  emitir_w110d_modo_no_bloqueante(b);
  emitir_w110n_modo_no_bloqueante(b);
  emitir_w110e_reutilizar_socket(b);
  emitir_w110f_cerrar_conexion(b);
  emitir_w110g_error_socket(b);
  {
    Ensamblador a(b);
    for (const char* e : {"arnes:pila", "arnes:salida", "arnes:rsp"}) {
      a.etiqueta(e);
      a.bytes(std::string(8, '\0'));
    }
    for (int k = 0; k < kNumSlots; ++k) {
      a.etiqueta(slot_de(k));
      a.bytes(std::string(8, '\0'));
    }
    a.etiqueta("fd_table");
    a.bytes(std::string(2048, '\0'));
    a.etiqueta("socket_table");
    a.bytes(std::string(2048, '\0'));
    a.etiqueta("socket_refused");
    a.bytes(std::string(256, '\0'));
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
    std::memcpy(static_cast<char*>(codigo_) + etiquetas_.at(slot_de(k)), &kTrampolines[static_cast<size_t>(k)], 8);
  }
  heap_ = static_cast<uint8_t*>(
      mmap(nullptr, kTamanoHeap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  EXPECT_NE(heap_, MAP_FAILED);
  en("iat_lasterror", [this](const Llamada&) { return uint64_t{ultimo_error}; });
  en("iat_wsageterror", [this](const Llamada&) { return uint64_t{ultimo_wsa}; });
}

ArnesModos::~ArnesModos() {
  if (codigo_ && codigo_ != MAP_FAILED) munmap(codigo_, tamano_);
  if (heap_ && heap_ != MAP_FAILED) munmap(heap_, kTamanoHeap);
}

void ArnesModos::en(std::string_view iat, Manejador m) {
  bool existe = false;
  for (const char* s : kSlots) existe = existe || iat == s;
  EXPECT_TRUE(existe) << iat;
  manejadores_[std::string(iat)] = std::move(m);
}

uint64_t ArnesModos::despachar(int slot, const uint64_t* a) {
  Llamada c;
  c.iat = kSlots[slot];
  if (slot < kPrimeraRutina) {
    std::memcpy(c.a, a, sizeof c.a);
  } else {
    // The last argument lowest: payload, then tag.
    const auto* p = reinterpret_cast<const uint64_t*>(a[0]);
    const auto n = static_cast<int>(a[1]);
    for (int k = 0; k < n; ++k) c.valores.push_back(V{p[2 * (n - 1 - k)], p[2 * (n - 1 - k) + 1]});
  }
  llamadas.push_back(c);
  auto h = manejadores_.find(c.iat);
  if (h == manejadores_.end()) {
    inesperadas.push_back(c.iat);
    return 0;
  }
  return h->second(c);
}

std::vector<std::string> ArnesModos::secuencia() const {
  std::vector<std::string> r;
  for (const Llamada& c : llamadas) r.push_back(c.iat);
  return r;
}

Resultado ArnesModos::llamar(std::string_view rutina, const std::vector<V>& argumentos) {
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
  contexto_[0] = limite_pila;
  const auto r14 = reinterpret_cast<uint64_t>(&contexto_[7]);
  char* base = static_cast<char*>(codigo_);
  auto f = reinterpret_cast<int (*)(const uint64_t*, uint64_t, void*, uint64_t*, uint64_t, uint8_t*)>(
      base + etiquetas_.at("arnes:entrada"));
  g_actual = this;
  llamadas.clear();
  r.fin = f(entradas.data(), argumentos.size(), base + e->second, salida, r14, heap_);
  g_actual = nullptr;
  r.valor = V{salida[0], salida[1]};
  r.asignado = r.fin == kValor ? salida[7] - reinterpret_cast<uint64_t>(heap_) : 0;
  std::memcpy(&rsp_entrada, base + etiquetas_.at("arnes:rsp"), 8);
  r.registros_intactos = r.fin == kValor && salida[2] == kCentinelas[0] && salida[3] == kCentinelas[1] &&
                         salida[4] == kCentinelas[2] && salida[5] == r14 && salida[6] == kCentinelas[3];
  return r;
}

V ArnesModos::arreglo(const std::vector<V>& valores) {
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

ArnesModos::Arreglo ArnesModos::leer_arreglo(V v) {
  const auto* w = reinterpret_cast<const uint64_t*>(v.carga);
  Arreglo r;
  r.cuenta = w[0];
  r.capacidad = w[1];
  r.datos_en_linea = w[2] == v.carga + 32;
  const auto* s = reinterpret_cast<const uint64_t*>(w[2]);
  for (uint64_t k = 0; k < r.cuenta && k < 100000; ++k) r.elementos.push_back(V{s[2 * k], s[2 * k + 1]});
  return r;
}

uint64_t* ArnesModos::fd_table() const {
  return reinterpret_cast<uint64_t*>(static_cast<char*>(codigo_) + etiquetas_.at("fd_table"));
}
uint64_t* ArnesModos::socket_table() const {
  return reinterpret_cast<uint64_t*>(static_cast<char*>(codigo_) + etiquetas_.at("socket_table"));
}
uint8_t* ArnesModos::socket_refused() const {
  return reinterpret_cast<uint8_t*>(static_cast<char*>(codigo_) + etiquetas_.at("socket_refused"));
}

}  // namespace prueba_modos
