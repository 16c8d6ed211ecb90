#include <gtest/gtest.h>
#include <sys/personality.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/codigo_a_mano.h"
#include "tests/wine/depuracion_wine.h"
#include "tests/comun/proceso.h"
#include "tests/wine/ejecutar_wine.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/imagen_windows_v110.h"

namespace {

using wine::CodigoAMano;
using wine::ejecutar_en_wine;
using wine::ejecutar_imagen_en_wine;
using wine::OpcionesWine;
using wine::ResultadoWine;

// KERNEL32.dll slots of every image.
constexpr int64_t kGetStdHandle = 0x4010D0;
constexpr int64_t kWriteFile = 0x4010D8;
constexpr int64_t kExitProcess = 0x4010E0;
constexpr int64_t kReadFile = 0x401100;
constexpr int64_t kGetCommandLineW = 0x401118;
constexpr int64_t kWideCharToMultiByte = 0x401120;
constexpr int64_t kSleep = 0x4011C0;
// A buffer of 64 KiB inside .arena.
constexpr int64_t kBufer = 0x403000;
// Code position of the constant text of a program, behind its code.
constexpr int64_t kPosicionTexto = 0x300;

std::string imagen(const CodigoAMano& c, const std::string& texto = {}) {
  std::string codigo = c.bytes();
  EXPECT_LE(codigo.size(), static_cast<size_t>(kPosicionTexto));
  codigo.resize(kPosicionTexto, '\xCC');
  return zovezodid::imagen_windows_v110(codigo + texto, zovezodid::BanderasUso{});
}

void salir(CodigoAMano& c, uint32_t estado) {
  c.b({0xB9}).u32(estado);  // mov ecx, estado
  c.llamar(kExitProcess);
  c.b({0xCC});  // int3
}

// Writes texto (at kPosicionTexto) to the standard handle `cual` (-11 or -12).
void escribir_texto(CodigoAMano& c, int32_t cual, const std::string& texto) {
  c.b({0xB9}).u32(cual);  // mov ecx, cual
  c.llamar(kGetStdHandle);
  c.b({0x48, 0x89, 0xC1});                                             // mov rcx, rax
  c.b({0x48, 0x8D, 0x15}).rip(CodigoAMano::kRvaCodigo + kPosicionTexto);  // lea rdx, [rip+texto]
  c.b({0x41, 0xB8}).u32(static_cast<int64_t>(texto.size()));           // mov r8d, len
  c.b({0x4C, 0x8D, 0x4C, 0x24, 0x30});                                 // lea r9, [rsp+0x30]
  c.b({0x48, 0xC7, 0x44, 0x24, 0x20}).u32(0);                          // mov qword [rsp+0x20], 0
  c.llamar(kWriteFile);
}

std::string programa_estado(uint32_t estado) {
  CodigoAMano c;
  c.b({0x48, 0x83, 0xEC, 0x28});  // sub rsp, 0x28
  salir(c, estado);
  return imagen(c);
}

// Writes `aviso` to standard error, copies standard input to standard
// output and exits with `estado`.
std::string programa_eco(const std::string& aviso, uint32_t estado) {
  CodigoAMano c;
  c.b({0x48, 0x83, 0xEC, 0x38});  // sub rsp, 0x38
  escribir_texto(c, -12, aviso);
  c.b({0xB9}).u32(-10);  // mov ecx, STD_INPUT_HANDLE
  c.llamar(kGetStdHandle);
  c.b({0x48, 0x89, 0xC3});  // mov rbx, rax
  c.b({0xB9}).u32(-11);     // mov ecx, STD_OUTPUT_HANDLE
  c.llamar(kGetStdHandle);
  c.b({0x48, 0x89, 0xC6});  // mov rsi, rax
  const int64_t bucle = c.posicion();
  c.b({0x48, 0x89, 0xD9});                     // mov rcx, rbx
  c.b({0x48, 0x8D, 0x15}).rip(kBufer);         // lea rdx, [rip+bufer]
  c.b({0x41, 0xB8}).u32(0x10000);              // mov r8d, 0x10000
  c.b({0x4C, 0x8D, 0x4C, 0x24, 0x28});         // lea r9, [rsp+0x28]
  c.b({0x48, 0xC7, 0x44, 0x24, 0x20}).u32(0);  // mov qword [rsp+0x20], 0
  c.llamar(kReadFile);
  c.b({0x85, 0xC0, 0x74});  // test eax, eax; jz fin
  const int64_t fin1 = c.hueco8();
  c.b({0x44, 0x8B, 0x44, 0x24, 0x28});  // mov r8d, [rsp+0x28]
  c.b({0x45, 0x85, 0xC0, 0x74});        // test r8d, r8d; jz fin
  const int64_t fin2 = c.hueco8();
  c.b({0x48, 0x89, 0xF1});                     // mov rcx, rsi
  c.b({0x48, 0x8D, 0x15}).rip(kBufer);         // lea rdx, [rip+bufer]
  c.b({0x4C, 0x8D, 0x4C, 0x24, 0x30});         // lea r9, [rsp+0x30]
  c.b({0x48, 0xC7, 0x44, 0x24, 0x20}).u32(0);  // mov qword [rsp+0x20], 0
  c.llamar(kWriteFile);
  c.b({0xEB});  // jmp bucle
  c.fijar8(c.hueco8(), bucle);
  c.fijar8(fin1, c.posicion());
  c.fijar8(fin2, c.posicion());
  salir(c, estado);
  return imagen(c, aviso);
}

// Writes its command line, converted to UTF-8, to standard output.
std::string programa_linea_de_ordenes() {
  CodigoAMano c;
  c.b({0x48, 0x83, 0xEC, 0x48});  // sub rsp, 0x48
  c.llamar(kGetCommandLineW);
  c.b({0xB9}).u32(65001);                            // mov ecx, CP_UTF8
  c.b({0x31, 0xD2});                                 // xor edx, edx
  c.b({0x49, 0x89, 0xC0});                           // mov r8, rax
  c.b({0x41, 0xB9}).u32(-1);                         // mov r9d, -1
  c.b({0x48, 0x8D, 0x05}).rip(kBufer);               // lea rax, [rip+bufer]
  c.b({0x48, 0x89, 0x44, 0x24, 0x20});               // mov [rsp+0x20], rax
  c.b({0x48, 0xC7, 0x44, 0x24, 0x28}).u32(0x10000);  // mov qword [rsp+0x28], 0x10000
  c.b({0x48, 0xC7, 0x44, 0x24, 0x30}).u32(0);        // mov qword [rsp+0x30], 0
  c.b({0x48, 0xC7, 0x44, 0x24, 0x38}).u32(0);        // mov qword [rsp+0x38], 0
  c.llamar(kWideCharToMultiByte);
  c.b({0x8D, 0x58, 0xFF});  // lea ebx, [rax-1]: the length without the final 0
  c.b({0xB9}).u32(-11);     // mov ecx, STD_OUTPUT_HANDLE
  c.llamar(kGetStdHandle);
  c.b({0x48, 0x89, 0xC1});                     // mov rcx, rax
  c.b({0x48, 0x8D, 0x15}).rip(kBufer);         // lea rdx, [rip+bufer]
  c.b({0x41, 0x89, 0xD8});                     // mov r8d, ebx
  c.b({0x4C, 0x8D, 0x4C, 0x24, 0x40});         // lea r9, [rsp+0x40]
  c.b({0x48, 0xC7, 0x44, 0x24, 0x20}).u32(0);  // mov qword [rsp+0x20], 0
  c.llamar(kWriteFile);
  salir(c, 0);
  return imagen(c);
}

std::string programa_dormido() {
  CodigoAMano c;
  c.b({0x48, 0x83, 0xEC, 0x28});  // sub rsp, 0x28
  c.b({0xB9}).u32(-1);            // mov ecx, INFINITE
  c.llamar(kSleep);
  salir(c, 0);
  return imagen(c);
}

std::string programa_fallo_de_pagina() {
  CodigoAMano c;
  c.b({0x48, 0x83, 0xEC, 0x28});                          // sub rsp, 0x28
  c.b({0xC6, 0x04, 0x25, 0x00, 0x00, 0x00, 0x00, 0x01});  // mov byte [0], 1
  salir(c, 0);
  return imagen(c);
}

std::string bytes_de_prueba(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
  return s;
}

TEST(EjecutarWine, EstadoDeSalidaComoLoVeUnPadreUnix) {
  struct Caso {
    uint32_t codigo;
    int estado;
  };
  for (const Caso& c : {Caso{0, 0}, Caso{7, 7}, Caso{255, 255}, Caso{256, 1}, Caso{300, 44}}) {
    const ResultadoWine r = ejecutar_imagen_en_wine(programa_estado(c.codigo));
    EXPECT_EQ(r.estado, c.estado) << "ExitProcess(" << c.codigo << ")\n" << testing::PrintToString(r);
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(r.errores, "");
  }
}

TEST(EjecutarWine, EntradaYSalidasByteAByte) {
  const std::string aviso("aviso\r\n\0\xFF fin\n", 14);
  const std::string entrada = bytes_de_prueba(200000);  // more than a pipe holds
  const ResultadoWine r = ejecutar_imagen_en_wine(programa_eco(aviso, 42), {}, entrada);
  EXPECT_EQ(r.estado, 42) << testing::PrintToString(r);
  EXPECT_TRUE(r.salida == entrada) << r.salida.size() << " bytes de salida";
  EXPECT_EQ(r.errores, aviso);
}

TEST(EjecutarWine, EntradaVaciaArchivoYTuberia) {
  const std::string programa = programa_eco("", 3);
  const ResultadoWine nula = ejecutar_imagen_en_wine(programa);
  EXPECT_EQ(nula.estado, 3) << testing::PrintToString(nula);
  EXPECT_EQ(nula.salida, "");

  OpcionesWine tuberia;
  tuberia.entrada_tuberia = true;
  const ResultadoWine vacia = ejecutar_imagen_en_wine(programa, {}, "", tuberia);
  EXPECT_EQ(vacia.estado, 3) << testing::PrintToString(vacia);
  EXPECT_EQ(vacia.salida, "");

  zovezodid::prueba::DirectorioTemporal dir;
  OpcionesWine archivo;
  archivo.archivo_entrada = dir.escribir("entrada.bin", bytes_de_prueba(70000));
  const ResultadoWine leida = ejecutar_imagen_en_wine(programa, {}, "", archivo);
  EXPECT_EQ(leida.estado, 3) << testing::PrintToString(leida);
  EXPECT_TRUE(leida.salida == bytes_de_prueba(70000));
}

TEST(EjecutarWine, EntradaQueNadieLee) {
  // The program ends without reading: the rest of the input meets a closed
  // pipe, which must not end the test program.
  const ResultadoWine r = ejecutar_imagen_en_wine(programa_estado(5), {}, bytes_de_prueba(1 << 20));
  EXPECT_EQ(r.estado, 5) << testing::PrintToString(r);
}

TEST(EjecutarWine, ArgumentosConEspaciosYNoAscii) {
  const ResultadoWine r =
      ejecutar_imagen_en_wine(programa_linea_de_ordenes(), {"uno", "dos tres", "\xC3\xB1\xE2\x82\xAC"});
  EXPECT_EQ(r.estado, 0) << testing::PrintToString(r);
  EXPECT_NE(r.salida.find("programa.exe"), std::string::npos) << r.salida;
  const std::string cola = " uno \"dos tres\" \xC3\xB1\xE2\x82\xAC";
  ASSERT_GE(r.salida.size(), cola.size()) << r.salida;
  EXPECT_EQ(r.salida.substr(r.salida.size() - cola.size()), cola);
}

TEST(EjecutarWine, EntornoYDirectorioDeTrabajo) {
  OpcionesWine op;
  op.entorno = {{"ZV_PRUEBA", "hola mundo"}};
  const ResultadoWine eco = ejecutar_en_wine("cmd.exe", {"/c", "echo %ZV_PRUEBA%"}, "", op);
  EXPECT_EQ(eco.estado, 0) << testing::PrintToString(eco);
  EXPECT_EQ(eco.salida, "hola mundo\r\n");

  zovezodid::prueba::DirectorioTemporal dir;
  op.directorio = dir.ruta();
  const ResultadoWine cd = ejecutar_en_wine("cmd.exe", {"/c", "cd"}, "", op);
  EXPECT_EQ(cd.estado, 0) << testing::PrintToString(cd);
  std::string esperado = "Z:" + dir.ruta() + "\r\n";
  for (char& ch : esperado)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(cd.salida, esperado);
}

TEST(EjecutarWine, LimiteDeTiempoMataElPrograma) {
  OpcionesWine op;
  op.segundos_limite = 2;
  const ResultadoWine r = ejecutar_imagen_en_wine(programa_dormido(), {}, "", op);
  EXPECT_TRUE(r.tiempo_agotado) << testing::PrintToString(r);
  EXPECT_EQ(r.estado, -1);
}

TEST(EjecutarWine, FalloDePaginaSinDepurador) {
  const ResultadoWine r = ejecutar_imagen_en_wine(programa_fallo_de_pagina());
  EXPECT_EQ(r.estado, 0xC0000005 & 0xFF) << testing::PrintToString(r);
  EXPECT_EQ(r.salida, "");
}

struct ProcesoMarcado {
  int pid;
  unsigned long personalidad;
  std::string programa;  // argv[0], the Windows path under wine
};

// The processes whose environment holds `marca`.
std::vector<ProcesoMarcado> procesos_marcados(const std::string& marca) {
  auto leer = [](const std::filesystem::path& archivo) {
    std::ifstream f(archivo);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  std::vector<ProcesoMarcado> hallados;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (leer(e.path() / "environ").find(std::string("\0") + marca + '\0') == std::string::npos) continue;
    std::istringstream personalidad(leer(e.path() / "personality"));
    unsigned long valor = 0;
    if (personalidad >> std::hex >> valor)
      hallados.push_back({std::stoi(pid), valor, leer(e.path() / "cmdline").c_str()});
  }
  return hallados;
}

// Without wine's preloader a randomised program break can take the page of
// the shared user data, and wine then exits with status 1 before the program
// starts: the program and the processes it starts run without address
// randomisation.
TEST(EjecutarWine, ElProgramaYSusHijosSinDireccionesAlAzar) {
  zovezodid::prueba::DirectorioTemporal dir;
  std::string dormido = "Z:" + dir.escribir("dormido.exe", programa_dormido());
  for (char& c : dormido)
    if (c == '/') c = '\\';
  const std::string valor = std::to_string(::getpid()) + "-dormido";
  OpcionesWine op;
  op.entorno = {{"ZV_MARCA", valor}};
  op.segundos_limite = 30;
  ResultadoWine r;
  std::thread corrida([&] { r = ejecutar_en_wine("cmd.exe", {"/c", dormido}, "", op); });

  auto es_dormido = [&](const ProcesoMarcado& p) { return p.programa == dormido; };
  std::vector<ProcesoMarcado> hallados;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::none_of(hallados.begin(), hallados.end(), es_dormido) &&
         std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hallados = procesos_marcados("ZV_MARCA=" + valor);
  }
  // cmd.exe and the sleeper it started, at least.
  EXPECT_GE(hallados.size(), 2u);
  EXPECT_TRUE(std::any_of(hallados.begin(), hallados.end(), es_dormido));
  for (const ProcesoMarcado& p : hallados) {
    EXPECT_NE(p.personalidad & ADDR_NO_RANDOMIZE, 0u)
        << p.programa << ": personality " << std::hex << p.personalidad;
    // Ends the sleeper, and with it cmd.exe.
    if (es_dormido(p)) ::kill(p.pid, SIGKILL);
  }
  corrida.join();
  EXPECT_FALSE(r.tiempo_agotado) << testing::PrintToString(r);
  EXPECT_EQ(r.fallo_arnes, "");
}

TEST(EjecutarWine, LineasDeWineFueraDeLosErroresDelPrograma) {
  struct Caso {
    std::string errores, programa, wine;
  };
  const Caso casos[] = {
      {"aviso\nsin fin", "aviso\nsin fin", ""},
      {"0024:err:virtual:f x\nuno\n", "uno\n", "0024:err:virtual:f x\n"},
      // Before the thread ids exist; with +pid and +timestamp.
      {"trace:loaddll:f y\n", "", "trace:loaddll:f y\n"},
      {"123.456:0020:0024:fixme:seh:f z\n", "", "123.456:0020:0024:fixme:seh:f z\n"},
      // Behind a line of the program's that is not finished yet.
      {"al error0114:trace:module:f ()\n", "al error", "0114:trace:module:f ()\n"},
      {"err: no es de wine\n", "err: no es de wine\n", ""},
  };
  for (const Caso& c : casos) {
    std::string programa, lineas;
    wine::separar_lineas_wine(c.errores, programa, lineas);
    EXPECT_EQ(programa, c.programa) << c.errores;
    EXPECT_EQ(lineas, c.wine) << c.errores;
  }
}

TEST(EjecutarWine, FallosDelArnes) {
  OpcionesWine op;
  op.directorio = "/no/existe/zv";
  const ResultadoWine sin_directorio = ejecutar_imagen_en_wine(programa_estado(0), {}, "", op);
  EXPECT_EQ(sin_directorio.estado, -1);
  EXPECT_EQ(sin_directorio.fallo_arnes.rfind("chdir /no/existe/zv: ", 0), 0u)
      << sin_directorio.fallo_arnes;

  const char* anterior = std::getenv("ZV_WINE_RAIZ");
  const std::string guardada = anterior ? anterior : "";
  setenv("ZV_WINE_RAIZ", "/no/existe/zv", 1);
  const ResultadoWine sin_prefijos = ejecutar_imagen_en_wine(programa_estado(0));
  if (anterior)
    setenv("ZV_WINE_RAIZ", guardada.c_str(), 1);
  else
    unsetenv("ZV_WINE_RAIZ");
  EXPECT_EQ(sin_prefijos.estado, -1);
  EXPECT_NE(sin_prefijos.fallo_arnes.find("/no/existe/zv"), std::string::npos)
      << sin_prefijos.fallo_arnes;
}

}  // namespace
