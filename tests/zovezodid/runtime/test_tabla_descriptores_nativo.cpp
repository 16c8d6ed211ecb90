// Descriptor numbers (tabla_descriptores.h): a number resolved to its handle
// and the lowest free entry of fd_table, through routines of the test built
// with the helpers and run on this machine (arnes_sistema.h).

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/runtime/arnes_sistema.h"
#include "zovezodid/runtime/tabla_descriptores.h"

using namespace prueba_sistema;

namespace {

// Assembles small x64 routines around resolver_descriptor and descriptor_libre, then calls them by
// label through ArnesSistema against an fd_table that the test fills in. The table stores a handle
// plus one, so 0 marks an entry with no handle and 1 a closed one. The harness receives
// rutinas_de_descriptores at construction, because llamar finds the routines by the labels it
// emits. Between calls the tests change the table or the answer of iat_get and compare the tagged
// result.
constexpr int64_t kMarcaSocket = -1000;

// prueba:resolver(d) -> the handle, or -6, or the failure code; with
// sockets, 256 to 511 give kMarcaSocket. prueba:libre(desde) -> the index
// or -4.
void rutinas_de_descriptores(zovezodid::BufferCodigo& b) {
  using namespace zovezodid::x64;
  using namespace zovezodid::sistema;
  Ensamblador a(b);
  for (bool con_sockets : {false, true}) {
    a.etiqueta(con_sockets ? "prueba:resolver_sockets" : "prueba:resolver");
    Rutina r(a, 1, kMarcoBasico);
    Local no_abierto = a.local(), socket = a.local();
    // Both variants share these exits. With socket left empty, 256 to 511 go to no_abierto, so 256
    // gives -6; once the label is supplied it gives -1000.
    SaltosDescriptor s{a_local(no_abierto), std::nullopt, a_local(r.fallo())};
    if (con_sockets) s.socket = socket;
    resolver_descriptor(r, 0, rsi, rbx, s);
    a.mov(rax, rbx);
    devolver_rax_entero(r);
    a.ligar(no_abierto);
    devolver_entero(r, kNoAbierto);
    a.ligar(socket);
    devolver_entero(r, kMarcaSocket);
    r.terminar();
  }
  a.etiqueta("prueba:libre");
  Rutina r(a, 1, kMarcoBasico);
  Local lleno = a.local();
  // descriptor_libre takes the starting index in rdi and leaves the index it found in the same
  // register, hence the load before it and the copy to rax after it.
  a.mov(rdi, r.carga(0));
  descriptor_libre(a, rdi, a_local(lleno));
  a.mov(rax, rdi);
  devolver_rax_entero(r);
  a.ligar(lleno);
  devolver_entero(r, kSinEntradaLibre);
  r.terminar();
}

}  // namespace

TEST(Descriptores, Resolver) {
  ArnesSistema h(rutinas_de_descriptores);
  h.fd_table()[5] = 0x1235;
  h.fd_table()[255] = 0x4;
  h.fd_table()[2] = 1;  // closed by the program
  uint64_t pedido = 0;
  uint64_t estandar = 0x700;
  h.en("iat_get", [&](const Llamada& l) {
    pedido = l.a[0];
    return estandar;
  });
  struct Caso {
    int64_t d;
    int fin;
    int64_t esperado;
    const char* rutina = "prueba:resolver";
  } casos[] = {
      {5, kValor, 0x1234},
      {255, kValor, 0x3},
      {4, kValor, -6},
      {3, kValor, -6},
      {2, kValor, -6},
      {256, kValor, -6},
      {511, kValor, -6},
      {2147483647, kValor, -6},
      {2147483648, kFatal, 0},
      {-1, kFatal, 0},
      {256, kValor, kMarcaSocket, "prueba:resolver_sockets"},
      {511, kValor, kMarcaSocket, "prueba:resolver_sockets"},
      {512, kValor, -6, "prueba:resolver_sockets"},
      {5, kValor, 0x1234, "prueba:resolver_sockets"},
  };
  for (const Caso& c : casos) {
    const Resultado r = h.llamar(c.rutina, {entero(c.d)});
    ASSERT_EQ(r.fin, c.fin) << c.d;
    if (c.fin == kValor) {
      EXPECT_EQ(r.valor, entero(c.esperado)) << c.d << " " << c.rutina;
    }
    // No case may reach iat_get. Descriptor 2 shows why this matters: its closed mark must give
    // -6, not fall back to the standard handle.
    EXPECT_TRUE(h.llamadas.empty()) << c.d;
  }
  EXPECT_EQ(h.llamar("prueba:resolver", {h.cadena("1")}).fin, kFatal);

  // Standard descriptors: the handle of the moment.
  for (int64_t d : {0, 1}) {
    estandar = 0x700 + static_cast<uint64_t>(d);
    EXPECT_EQ(h.llamar("prueba:resolver", {entero(d)}).valor, entero(static_cast<int64_t>(estandar)));
    EXPECT_EQ(static_cast<int32_t>(pedido), -10 - d);
  }
  estandar = 0;
  EXPECT_EQ(h.llamar("prueba:resolver", {entero(0)}).valor, entero(-6)) << "a null handle";
  // All ones makes the routine return the negated last error, so 6 gives -6; a last error of 0
  // gives -1, which keeps the failure negative.
  estandar = ~uint64_t{0};
  h.ultimo_error = 6;
  EXPECT_EQ(h.llamar("prueba:resolver", {entero(1)}).valor, entero(-6)) << "INVALID_HANDLE_VALUE: the failure code";
  h.ultimo_error = 0;
  EXPECT_EQ(h.llamar("prueba:resolver", {entero(1)}).valor, entero(-1));
}

TEST(Descriptores, ElMasBajoLibre) {
  ArnesSistema h(rutinas_de_descriptores);
  uint64_t* t = h.fd_table();
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(3));
  t[3] = t[4] = t[6] = 9;
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(5));
  // The search starts at the given index and does not look below it: entry 5 is still free here,
  // yet starting at 6 gives 7.
  EXPECT_EQ(h.llamar("prueba:libre", {entero(6)}).valor, entero(7)) << "the second end above the first";
  for (int k = 3; k < 256; ++k) t[k] = 9;
  t[255] = 0;
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(255));
  t[255] = 9;
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(-4));
  EXPECT_EQ(h.llamar("prueba:libre", {entero(256)}).valor, entero(-4));
}
