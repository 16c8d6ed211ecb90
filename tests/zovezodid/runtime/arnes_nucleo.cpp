/*
 * Assembles an entry stub, the routines under test and their data into one block of memory and
 * runs the routines there as native code. A test installs handlers, then each run pushes its
 * tagged values, sets sentinels and calls the routine. Calls through a slot reach a trampoline,
 * whose index picks the name and so the handler. The routine's registers come back through a
 * nine-word array that becomes a Resultado; a jump to fatal or win_exit drops back to the saved
 * stack pointer instead. Trampolines find the harness through one global pointer, so runs must not
 * nest or overlap.
 */
#include "tests/zovezodid/runtime/arnes_nucleo.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cstring>
#include <utility>

#include "zovezodid/x64/ensamblador.h"

using namespace zovezodid;
using namespace zovezodid::x64;

namespace prueba_sistema {

void PrintTo(const V& v, std::ostream* os) {
  *os << "{" << static_cast<int64_t>(v.carga) << ", tag " << v.etiqueta << "}";
}

namespace {

constexpr int kMaxSlots = 64;
// For rbx, rbp, r13, r14 and r15, in the order the stub stores them in words 3 to 7 of the output.
constexpr uint64_t kCentinelas[5] = {0x1111111111111111, 0x2222222222222222, 0x3333333333333333,
                                     0x4444444444444444, 0x5555555555555555};

NucleoArnes* g_actual = nullptr;

template <int I>
__attribute__((ms_abi)) uint64_t trampolin(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                                           uint64_t f, uint64_t g, uint64_t h, uint64_t i, uint64_t j) {
  const uint64_t x[8] = {a, b, c, d, e, f, g, h};
  g_actual->noveno = i;
  g_actual->decimo = j;
  // The fifth argument lies 40 bytes above the stack pointer of the callee's
  // entry, which the caller keeps at 8 modulo 16.
  if (reinterpret_cast<uintptr_t>(&e) % 16 != 0) ++g_actual->desalineadas;
  return g_actual->despachar(I, x);
}

template <int... I>
constexpr std::array<void*, sizeof...(I)> trampolines(std::integer_sequence<int, I...>) {
  return {reinterpret_cast<void*>(&trampolin<I>)...};
}
const auto kTrampolines = trampolines(std::make_integer_sequence<int, kMaxSlots>{});

std::string slot_de_sustituto(const SustitutoArnes& s) { return "arnes:" + s.nombre; }

// entrada(rdi = values, rsi = count, rdx = routine, rcx = out,
//         r8 = misalign, r9 = heap); then the stubs and the stand-ins.
void emitir_entrada(BufferCodigo& b, const OpcionesArnes& o) {
  Ensamblador a(b);
  Local bucle = a.local(), listo = a.local(), alineado = a.local();
  a.etiqueta("arnes:entrada");
  // Six pushes after the return address leave rsp at 8 modulo 16, and the 16-byte values keep it
  // there. A routine therefore starts with rsp at a multiple of 16, or 8 bytes off that when r8 is
  // set.
  for (R64 r : {rbx, rbp, r12, r13, r14, r15}) a.push(r);
  // Saved before any value is pushed, so that arnes:fin drops values, padding and abandoned frames
  // alike, whether or not the routine removed its arguments.
  a.mov(qword[etq("arnes:pila")], rsp);
  a.mov(qword[etq("arnes:salida")], rcx);
  // The bump pointer of xh_alloc. Each run starts it at the beginning of the heap, so a later run
  // can overwrite blocks an earlier one returned; read results before calling again.
  a.mov(r12, r9);
  a.mov(r11, rdx);
  a.test(r8, r8);
  a.jcc(Cc::e, alineado);
  a.sub(rsp, 8);
  a.ligar(alineado);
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
  if (o.contexto) {
    a.lea(r14, etq("arnes:gc_meta"));
  } else {
    a.mov(r14, static_cast<int64_t>(kCentinelas[3]));
  }
  a.mov(r15, static_cast<int64_t>(kCentinelas[4]));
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
  a.etiqueta("win_exit");
  a.mov(r10, qword[etq("arnes:salida")]);
  a.mov(qword[r10 + 64], rcx);
  a.mov(eax, int{kSalida});
  a.jmp("arnes:fin");
  // xh_alloc: changes only rax, rdi, r12 and the flags.
  a.etiqueta("xh_alloc");
  a.test(rdi, rdi);
  a.jcc(Cc::e, "fatal");
  // Adds 32 bytes and rounds up to 16: a request of 20 gives 67, masked to 64, and a request of 1
  // gives 48. The returned rax points past those 32 bytes.
  a.lea(rax, rdi + 47);
  a.and_(rax, -16);
  a.mov(rdi, r12);
  a.add(r12, rax);
  a.lea(rax, rdi + 32);
  a.ret();
  // Stand-ins: rcx = their arguments, edx = how many; an entero back.
  for (const SustitutoArnes& s : o.sustitutos) {
    a.etiqueta(s.nombre);
    // The routine under test may call with either alignment, so rsp is realigned here and rbp
    // brings it back. The 32 bytes are the shadow space of the Windows calling convention.
    a.push(rbp);
    a.mov(rbp, rsp);
    a.and_(rsp, -16);
    a.sub(rsp, 32);
    // Skips the saved rbp and the return address to reach the last argument pushed. The plain ret
    // leaves the arguments on the stack, for the caller to remove.
    a.lea(rcx, rbp + 16);
    a.mov(edx, s.argumentos);
    a.call_iat(slot_de_sustituto(s));
    a.mov(edx, 2);
    a.mov(rsp, rbp);
    a.pop(rbp);
    a.ret();
  }
}

void emitir_datos(BufferCodigo& b, const OpcionesArnes& o) {
  Ensamblador a(b);
  for (const char* e : {"arnes:pila", "arnes:salida", "arnes:pila_entrada"}) {
    a.etiqueta(e);
    a.bytes(std::string(8, '\0'));
  }
  // The seven context words below gc_meta; limite_pila is the first.
  a.etiqueta("arnes:contexto");
  // Must directly precede gc_meta: llamar writes limite_pila to the first word, 56 bytes below the
  // address in r14.
  a.bytes(std::string(56, '\0'));
  a.etiqueta("arnes:gc_meta");
  a.bytes(std::string(8, '\0'));
  for (const std::string& s : o.slots) {
    a.etiqueta(s);
    a.bytes(std::string(8, '\0'));
  }
  for (const SustitutoArnes& s : o.sustitutos) {
    a.etiqueta(slot_de_sustituto(s));
    a.bytes(std::string(8, '\0'));
  }
  for (const TablaArnes& t : o.tablas) {
    a.etiqueta(t.nombre);
    a.bytes(std::string(t.bytes, '\0'));
  }
}

}  // namespace

bool decodificar_utf8(std::string_view s, std::u16string& out) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    uint32_t c = 0;
    int n = 0;
    if (b < 0x80) { c = b; n = 0; }
    else if (b >= 0xC2 && b < 0xE0) { c = b & 0x1F; n = 1; }
    else if (b >= 0xE0 && b < 0xF0) { c = b & 0x0F; n = 2; }
    else if (b >= 0xF0 && b < 0xF5) { c = b & 0x07; n = 3; }
    else return false;
    if (i + static_cast<size_t>(n) >= s.size()) return false;
    for (int k = 1; k <= n; ++k) {
      const auto t = static_cast<uint8_t>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // E0 80 80 would spell 0 in three bytes, and F4 90 80 80 gives 0x110000; both stop here.
    if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF))) return false;
    if (c >= 0xD800 && c < 0xE000) return false;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give
      // DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

bool codificar_utf8(std::u16string_view s, std::string& out) {
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // A high surrogate needs a low one right after it: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (c >= 0xD800 && c < 0xDC00) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] >= 0xE000) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

std::u16string utf16(std::string_view s) {
  std::u16string r;
  EXPECT_TRUE(decodificar_utf8(s, r)) << "not UTF-8: " << s;
  return r;
}

std::string utf8(std::u16string_view s) {
  std::string r;
  EXPECT_TRUE(codificar_utf8(s, r));
  return r;
}

NucleoArnes::NucleoArnes(OpcionesArnes opciones) : opciones_(std::move(opciones)) {
  nombres_ = opciones_.slots;
  for (const SustitutoArnes& s : opciones_.sustitutos) nombres_.push_back(s.nombre);
  EXPECT_LE(nombres_.size(), size_t{kMaxSlots});
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emitir_entrada(b, opciones_);
  if (opciones_.rutinas) opciones_.rutinas(b);
  emitir_datos(b, opciones_);
  const std::string codigo = x64_ensamblar(b);
  for (const auto& cubeta : b.etiquetas) {
    for (const auto& [nombre, pos] : cubeta) etiquetas_[nombre] = pos;
  }
  tamano_ = codigo.size();
  // Writable as well as executable, because the slots, the tables and the stub's own words share
  // the block with the code.
  codigo_ = mmap(nullptr, tamano_, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(codigo_, MAP_FAILED);
  std::memcpy(codigo_, codigo.data(), tamano_);
  for (size_t k = 0; k < nombres_.size() && k < size_t{kMaxSlots}; ++k) {
    const std::string slot =
        k < opciones_.slots.size() ? nombres_[k] : slot_de_sustituto(opciones_.sustitutos[k - opciones_.slots.size()]);
    std::memcpy(direccion(slot), &kTrampolines[k], 8);
  }
  heap_ = static_cast<uint8_t*>(mmap(nullptr, opciones_.heap, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  EXPECT_NE(heap_, MAP_FAILED);
}

NucleoArnes::~NucleoArnes() {
  if (codigo_ && codigo_ != MAP_FAILED) munmap(codigo_, tamano_);
  if (heap_ && heap_ != MAP_FAILED) munmap(heap_, opciones_.heap);
}

char* NucleoArnes::direccion(std::string_view etiqueta) const {
  auto e = etiquetas_.find(etiqueta);
  EXPECT_NE(e, etiquetas_.end()) << etiqueta;
  return static_cast<char*>(codigo_) + (e == etiquetas_.end() ? 0 : e->second);
}

void NucleoArnes::en(std::string_view iat, Manejador m) {
  bool existe = false;
  for (const std::string& s : nombres_) existe = existe || iat == s;
  EXPECT_TRUE(existe) << iat;
  manejadores_[std::string(iat)] = std::move(m);
}

uint64_t NucleoArnes::despachar(int slot, const uint64_t* a) {
  Llamada c;
  const auto k = static_cast<size_t>(slot);
  c.iat = nombres_[k];
  if (k < opciones_.slots.size()) {
    std::memcpy(c.a, a, sizeof c.a);
  } else {
    // The last argument lowest: payload, then tag.
    const auto* p = reinterpret_cast<const uint64_t*>(a[0]);
    const auto n = static_cast<int>(a[1]);
    // With n = 3 the first argument lies at p[4] and p[5] and the third at p[0] and p[1], so
    // counting down restores source order.
    for (int i = 0; i < n; ++i) c.valores.push_back(V{p[2 * (n - 1 - i)], p[2 * (n - 1 - i) + 1]});
  }
  if (registrar) llamadas.push_back(c);
  auto h = manejadores_.find(c.iat);
  if (h == manejadores_.end()) {
    inesperadas.push_back(c.iat);
    return 0;
  }
  return h->second(c);
}

std::vector<std::string> NucleoArnes::secuencia() const {
  std::vector<std::string> r;
  for (const Llamada& c : llamadas) r.push_back(c.iat);
  return r;
}

Resultado NucleoArnes::llamar(std::string_view rutina, const std::vector<V>& argumentos, bool desalinear) {
  Resultado r;
  auto e = etiquetas_.find(rutina);
  EXPECT_NE(e, etiquetas_.end()) << rutina;
  if (e == etiquetas_.end()) return r;
  std::vector<uint64_t> entradas;
  for (const V& v : argumentos) {
    entradas.push_back(v.carga);
    entradas.push_back(v.etiqueta);
  }
  uint64_t salida[9] = {};
  char* base = static_cast<char*>(codigo_);
  // Copied on each run, so a new limit takes effect at the next call. The tables are not reset and
  // carry their contents from run to run.
  std::memcpy(direccion("arnes:contexto"), &limite_pila, 8);
  auto f = reinterpret_cast<int (*)(const uint64_t*, uint64_t, void*, uint64_t*, uint64_t, uint8_t*)>(
      direccion("arnes:entrada"));
  g_actual = this;
  // Only the call log starts afresh; inesperadas and desalineadas keep adding up across runs.
  llamadas.clear();
  r.fin = f(entradas.data(), argumentos.size(), base + e->second, salida, desalinear ? 1 : 0, heap_);
  g_actual = nullptr;
  std::memcpy(&pila_entrada, direccion("arnes:pila_entrada"), 8);
  r.valor = V{salida[0], salida[1]};
  r.asignado = r.fin == kValor ? salida[2] - reinterpret_cast<uint64_t>(heap_) : 0;
  uint64_t esperados[5];
  std::memcpy(esperados, kCentinelas, sizeof esperados);
  // With a context, r14 held the address of gc_meta instead of its sentinel.
  if (opciones_.contexto) esperados[3] = reinterpret_cast<uint64_t>(direccion("arnes:gc_meta"));
  r.registros_intactos = r.fin == kValor;
  for (int k = 0; k < 5; ++k) r.registros_intactos = r.registros_intactos && salida[3 + k] == esperados[k];
  r.estado_salida = static_cast<uint32_t>(salida[8]);
  return r;
}

V NucleoArnes::cadena(std::string_view texto) {
  std::string registro(8, '\0');
  const uint64_t n = texto.size();
  std::memcpy(registro.data(), &n, 8);
  registro += texto;
  registro += '\n';
  propias_.push_back(std::move(registro));
  // The address is taken after the move into the deque, since a short string may keep its bytes
  // inside the object itself. A deque's push_back leaves existing elements in place, so earlier
  // records stay valid.
  return V{reinterpret_cast<uint64_t>(propias_.back().data()), 3};
}

V NucleoArnes::arreglo(const std::vector<V>& valores) {
  std::string registro(32 + 16 * valores.size(), '\0');
  propias_.push_back(std::move(registro));
  auto* w = reinterpret_cast<uint64_t*>(propias_.back().data());
  // Four header words: count, capacity, address of the elements and one left at zero. Two values
  // make 32 + 32 = 64 bytes, with the elements starting at word 4.
  w[0] = w[1] = valores.size();
  w[2] = reinterpret_cast<uint64_t>(w + 4);
  for (size_t k = 0; k < valores.size(); ++k) {
    w[4 + 2 * k] = valores[k].carga;
    w[5 + 2 * k] = valores[k].etiqueta;
  }
  return V{reinterpret_cast<uint64_t>(w), 4};
}

std::string NucleoArnes::texto(V v) {
  uint64_t n = 0;
  std::memcpy(&n, reinterpret_cast<const void*>(v.carga), 8);
  return std::string(reinterpret_cast<const char*>(v.carga + 8), n);
}

uint8_t NucleoArnes::byte_tras(V v) {
  uint64_t n = 0;
  std::memcpy(&n, reinterpret_cast<const void*>(v.carga), 8);
  return *reinterpret_cast<const uint8_t*>(v.carga + 8 + n);
}

NucleoArnes::Arreglo NucleoArnes::leer_arreglo(V v) {
  const auto* w = reinterpret_cast<const uint64_t*>(v.carga);
  Arreglo r;
  r.cuenta = w[0];
  r.capacidad = w[1];
  r.datos_en_linea = w[2] == v.carga + 32;
  const auto* s = reinterpret_cast<const uint64_t*>(w[2]);
  // The cap bounds the reading when the count is corrupt; cuenta still reports the count as
  // stored.
  for (uint64_t k = 0; k < r.cuenta && k < 100000; ++k) r.elementos.push_back(V{s[2 * k], s[2 * k + 1]});
  return r;
}

std::u16string NucleoArnes::texto16(uint64_t direccion) {
  return std::u16string(reinterpret_cast<const char16_t*>(direccion));
}

// Registers are compared only after a normal return, since fatal and win_exit abandon the routine
// midway. The other two checks cover every run of the harness so far, not just r.
void esperar_limpia(const NucleoArnes& h, const Resultado& r, const std::string& caso) {
  if (r.fin == kValor) {
    EXPECT_TRUE(r.registros_intactos) << caso;
  }
  EXPECT_EQ(h.desalineadas, 0) << caso;
  EXPECT_TRUE(h.inesperadas.empty()) << caso << ": " << (h.inesperadas.empty() ? "" : h.inesperadas[0]);
}

}  // namespace prueba_sistema
