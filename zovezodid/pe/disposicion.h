#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Byte and layout helpers of every image builder. Each returns a new byte
// string; the checks end the run through wsys_fail.
namespace zovezodid {

// s followed by zero bytes up to length n; "PE: desborde de layout" when s is
// longer than n.
std::string pe_rellenar(std::string_view s, int64_t n);

// The pieces one after another, each followed by zero bytes up to its
// length, built in one string: pe_rellenar of each, concatenated.
std::string pe_unir(std::initializer_list<std::pair<std::string_view, int64_t>> piezas);

// The same bytes as pe_rellenar; "PE: solapamiento" when s is longer than n.
std::string pe_ajustar(std::string_view s, int64_t n);

// n zero bytes; empty for n <= 0.
std::string pe_ceros(int64_t n);
// True when bytes desde to hasta (excluded) of s are all zero.
bool pe_son_ceros(std::string_view s, int64_t desde, int64_t hasta);

// s with its len(r) bytes from offset o replaced by r; "PE: rango" when o < 0
// or o + len(r) > len(s).
std::string pe_sustituir(std::string_view s, int64_t o, std::string_view r);

// Data-directory entry: u32 rva, u32 size.
std::string pe_directorio(int64_t rva, int64_t tamano);

// 40-byte section header; a name longer than 8 bytes stops with
// "PE: desborde de layout".
std::string pe_seccion(std::string_view nombre, int64_t tamano_virtual, int64_t direccion_virtual,
                       int64_t tamano_crudo, int64_t puntero_crudo, int64_t caracteristicas);

// 20-byte import descriptor: lookup table, time stamp 0, forwarder chain 0,
// DLL name, address table.
std::string pe_descriptor_importacion(int64_t rva_busqueda, int64_t rva_nombre, int64_t rva_iat);

}  // namespace zovezodid
