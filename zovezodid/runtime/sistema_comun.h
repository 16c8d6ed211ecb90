#pragma once

// What every system-native routine shares: its frame and argument slots, the
// checks of value arguments, the path rule (UTF-8 to UTF-16 into
// path_scratch), failure codes and the two-pass conversion of UTF-16 texts
// into cadenas. The helpers emit code inline into the routine being written;
// they define no labels of their own.
//
//   Ensamblador a(b);
//   a.etiqueta("w16c_chdir");
//   Rutina r(a, 1, kMarcoBasico);         // one argument, frame of 96 bytes
//   convertir_ruta(r, 0, kEnScratch, kUnidadesRuta);
//   a.lea(rcx, etq(kPathScratch));
//   a.call_iat("iat_chdir");
//   a.test(eax, eax);
//   a.jcc(Cc::e, r.fallo());              // minus GetLastError(), or -1
//   devolver_entero(r, 0);
//   r.terminar();                         // the shared exit (and failure tail)

#include <cstdint>
#include <string_view>

#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/ensamblador.h"

namespace zovezodid::sistema {

// Tags of Valor, those of the value routines.
using valores::kArreglo;
using valores::kBooleano;
using valores::kCadena;
using valores::kEntero;
using valores::kMapa;
using valores::kNulo;
using valores::kReal;

// The fixed failure codes of the system natives, returned without asking
// Windows.
inline constexpr int64_t kSinError = -1;  // a failing call left the last error at 0; kind not handled
inline constexpr int64_t kSinEntradaLibre = -4;  // no free fd_table or proc_table entry
inline constexpr int64_t kNoAbierto = -6;  // descriptor, socket or process not open
inline constexpr int64_t kNoAdmitido = -50;  // kind or value not supported
inline constexpr int64_t kDemasiadasEntradas = -75;  // more names than a listing may hold
inline constexpr int64_t kBufferInsuficiente = -122;  // text longer than its buffer
inline constexpr int64_t kNombreInvalido = -123;  // "*" or "?" in a listed path
inline constexpr int64_t kPosicionNegativa = -131;  // seek before the start
inline constexpr int64_t kNombreLargo = -206;  // command line or attribute list too long
inline constexpr int64_t kNoEsDirectorio = -267;  // listing of something that is not a directory
inline constexpr int64_t kSinSocketLibre = -10024;  // no free socket_table entry
inline constexpr int64_t kFamiliaAjena = -10047;  // address family not supported
inline constexpr int64_t kSinWinsock = -10092;  // Winsock 2.2 not available
inline constexpr int64_t kWinsockSinError = -10022;  // a failing Winsock call left its error at 0

// Windows constants of the conversions.
inline constexpr int32_t kCpUtf8 = 65001;
inline constexpr int32_t kMbErrInvalidChars = 8;
inline constexpr int32_t kWcErrInvalidChars = 0x80;

// Table symbols bound by the code generator.
inline constexpr std::string_view kPathScratch = "path_scratch";
inline constexpr std::string_view kFdTable = "fd_table";

// Paths: 1 to 4095 bytes, converted into at most 4095 UTF-16 units and a
// terminating 0 unit; path_scratch holds 4096 units.
inline constexpr int64_t kBytesRuta = 4095;
inline constexpr int64_t kUnidadesRuta = 4095;
inline constexpr int64_t kUnidadesScratch = 4096;

// Frame of a routine below its 16-byte aligned stack pointer:
//   [rsp+0, 32)   shadow area of the Windows calls
//   [rsp+32, 64)  stack arguments 5 to 8 of the Windows calls
//   [rsp+64, 96)  the four scratch words of the helpers here
//   [rsp+96, ...) the routine's own area
inline constexpr int32_t kArg5 = 32, kArg6 = 40, kArg7 = 48, kArg8 = 56;
inline constexpr int32_t kTemp0 = 64, kTemp1 = 72, kTemp2 = 80, kTemp3 = 88;
inline constexpr int32_t kPropio = 96;
inline constexpr int32_t kMarcoBasico = 96;

// Where a converted path goes: path_scratch, or a buffer of the frame at
// [rsp + desplazamiento].
struct Destino {
  bool scratch = true;
  int32_t desplazamiento = 0;
};
inline constexpr Destino kEnScratch{};
inline constexpr Destino en_marco(int32_t desplazamiento) { return Destino{false, desplazamiento}; }

// lea reg, destination.
void cargar_destino(x64::Ensamblador& a, x64::R64 reg, Destino d);

// The frame of one routine. The constructor appends the entry (push rbp;
// push rbx; mov rbp,rsp; and rsp,-16; sub rsp,marco); terminar() binds the
// shared exit, which restores the entry stack pointer and returns rax/rdx,
// and, when some code jumped to fallo(), the failure tail. rbx is free for
// the routine between the two, and so are rsi and rdi.
class Rutina {
 public:
  Rutina(x64::Ensamblador& a, int argumentos, int32_t marco);
  Rutina(const Rutina&) = delete;
  Rutina& operator=(const Rutina&) = delete;

  x64::Ensamblador& a;

  // Payload and tag of argument k (0 is the first in source order).
  x64::Mem<64> carga(int k) const;
  x64::Mem<32> etiqueta(int k) const;

  // The exit: rax and rdx hold the result.
  x64::Local salida() const { return salida_; }
  // minus GetLastError(), or -1 when it is 0, as an entero.
  x64::Local fallo();

  void terminar();

 private:
  int argumentos_;
  x64::Local salida_;
  x64::Local fallo_;
  bool usa_fallo_ = false;
  bool terminada_ = false;
};

// Where a check that fails goes: `fatal`, or a place of the routine.
struct Salto {
  bool fatal = true;
  x64::Local local{};
};
inline constexpr Salto kFatal{};
inline Salto a_local(x64::Local l) { return Salto{false, l}; }
void saltar_si(x64::Ensamblador& a, x64::Cc cc, Salto s);

// Tag of argument k must be `etiqueta`; otherwise fatal.
void exigir_etiqueta(Rutina& r, int k, int etiqueta);

// Argument k must be an entero 0..maximo (compared unsigned), read into reg
// or compared where it lies; otherwise fatal.
void exigir_entero_hasta(Rutina& r, int k, x64::R64 reg, int64_t maximo);
void exigir_entero_hasta(Rutina& r, int k, int64_t maximo);

// eax (an error code) -> rax = minus it as a 64-bit value, or -1 for 0.
// `sin_error` is the code for 0.
void negar_codigo(x64::Ensamblador& a, int64_t sin_error = kSinError);

// rax = codigo, edx = 2; jump to the exit.
void devolver_entero(Rutina& r, int64_t codigo);
// edx = 2 and jump to the exit with rax as it is.
void devolver_rax_entero(Rutina& r);
// Binds l: the descriptor, socket or process is not open (kNoAbierto).
void cola_no_abierto(Rutina& r, x64::Local l);

// Steps 1 to 3 of the path rule for argument k: a cadena of 1 to 4095 bytes
// without a byte 0 (and without "=" when sin_igual). `cadena` receives the
// address of the record. Changes rax, rcx.
void comprobar_ruta(Rutina& r, int k, x64::R64 cadena, bool sin_igual = false);

// Step 4: MultiByteToWideChar(UTF-8, MB_ERR_INVALID_CHARS, the bytes of the
// cadena at `cadena`, its length, destination, capacidad). rax = the number
// of units, which is not 0 (0 is fatal). No terminating unit is stored.
// `cadena` must survive the call (rbx, rsi or rdi); the volatile registers
// and the fifth and sixth argument words change.
void convertir_utf8(Rutina& r, x64::R64 cadena, Destino d, int64_t capacidad);

// The whole path rule for argument k: checks, conversion and the terminating
// 0 unit. rax = the number of units; `cadena` (default rsi) keeps the record.
void convertir_ruta(Rutina& r, int k, Destino d, int64_t capacidad, x64::R64 cadena = x64::rsi);

// Where each failure of the conversion of a UTF-16 text goes.
struct FallosTexto {
  Salto cero;      // the size is 0 (unpaired surrogate or a failed call)
  Salto limite;    // the size is above the limit
  Salto distinto;  // the second pass gave another size
};

// The two-pass conversion of the NUL-terminated UTF-16 text whose address
// is in the frame word [rsp + kTemp2]: WideCharToMultiByte(UTF-8,
// WC_ERR_INVALID_CHARS, text, -1, null, 0) gives the size with the
// terminating 0; a size above `limite` (when limite > 0) fails; the cadena
// of size - 1 bytes is allocated with xh_alloc(size + 8) and filled by the
// second pass. The byte after the text is the terminating 0, or
// `byte_final` when that is not negative. rax = the cadena. Uses kTemp0,
// kTemp1 and the stack arguments; keeps rbx, rsi, rdi.
void utf16_a_cadena(Rutina& r, int64_t limite, const FallosTexto& fallos, int byte_final = -1);

// A new cadena of the rdx bytes at rsi, followed by `byte_final`:
// xh_alloc(rdx + 9), length word and a copy. rax = the cadena; changes rcx,
// rsi and rdi, keeps rbx and rdx.
void cadena_de_bytes(x64::Ensamblador& a, uint8_t byte_final);

}  // namespace zovezodid::sistema
