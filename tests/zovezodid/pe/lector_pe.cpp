/*
 * Parses a PE file held in memory. The constructor checks the MZ mark, collects the section
 * headers and then follows the import directory; the sections must be there first, because
 * desplazamiento uses them to turn each RVA into a file offset. A failure stops the reading and
 * leaves a text in error_, with whatever was read before it still in the lists.
 */
#include "tests/zovezodid/pe/lector_pe.h"

namespace prueba_pe {

ImagenPe::ImagenPe(std::string bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() < 0x200 || bytes_.compare(0, 2, "MZ") != 0) {
    error_ = "sin cabecera MZ";
    return;
  }
  const size_t pe = u32(0x3C);
  const size_t secciones = pe + 24 + u16(pe + 20);
  // The headers start after the 24 bytes of signature and COFF header and the optional header,
  // whose size is at pe + 20: with pe = 0x80 and 240 bytes, at 0x188.
  for (size_t i = 0; i < u16(pe + 6); ++i) {
    const size_t o = secciones + 40 * i;
    SeccionPe s;
    s.nombre = bytes_.substr(o, 8);
    // A name of exactly eight characters has no zero byte, so it keeps all eight.
    s.nombre.resize(s.nombre.find('\0') == std::string::npos ? 8 : s.nombre.find('\0'));
    s.tamano_virtual = static_cast<uint32_t>(u32(o + 8));
    s.direccion_virtual = static_cast<uint32_t>(u32(o + 12));
    s.tamano_crudo = static_cast<uint32_t>(u32(o + 16));
    s.puntero_crudo = static_cast<uint32_t>(u32(o + 20));
    s.caracteristicas = static_cast<uint32_t>(u32(o + 36));
    secciones_.push_back(s);
  }
  leer_importaciones();
}

uint64_t ImagenPe::leer(size_t o, int n) const {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) {
    const size_t p = o + static_cast<size_t>(i);
    // Goes from the highest byte down to build a little-endian value; a byte past the end of the
    // file counts as zero.
    v = (v << 8) | (p < bytes_.size() ? static_cast<unsigned char>(bytes_[p]) : 0);
  }
  return v;
}

const SeccionPe* ImagenPe::seccion(const std::string& nombre) const {
  for (const SeccionPe& s : secciones_)
    if (s.nombre == nombre) return &s;
  return nullptr;
}

int64_t ImagenPe::desplazamiento(uint32_t rva) const {
  // The raw size bounds the range, so an RVA that exists only in memory gives -1. With .idata at
  // 0x401000 and file pointer 0x600, RVA 0x4010D0 gives 0x6D0.
  for (const SeccionPe& s : secciones_)
    if (rva >= s.direccion_virtual && rva < s.direccion_virtual + s.tamano_crudo)
      return static_cast<int64_t>(s.puntero_crudo) + (rva - s.direccion_virtual);
  return -1;
}

std::string ImagenPe::idata() const {
  const SeccionPe* s = seccion(".idata");
  return s ? bytes_.substr(s->puntero_crudo, s->tamano_crudo) : std::string();
}

std::string ImagenPe::cadena_c(uint32_t rva) const {
  const int64_t o = desplazamiento(rva);
  if (o < 0) return std::string();
  const size_t fin = bytes_.find('\0', static_cast<size_t>(o));
  return bytes_.substr(static_cast<size_t>(o), fin - static_cast<size_t>(o));
}

void ImagenPe::leer_importaciones() {
  int64_t o = desplazamiento(rva_directorio(1));
  if (o < 0) {
    error_ = "directorio de importacion fuera del archivo";
    return;
  }
  for (;; o += 20) {
    DescriptorPe d;
    d.busqueda = static_cast<uint32_t>(u32(o));
    d.sello = static_cast<uint32_t>(u32(o + 4));
    d.cadena = static_cast<uint32_t>(u32(o + 8));
    d.nombre = static_cast<uint32_t>(u32(o + 12));
    d.tabla = static_cast<uint32_t>(u32(o + 16));
    if (!d.busqueda && !d.sello && !d.cadena && !d.nombre && !d.tabla) break;
    descriptores_.push_back(d);
    if (descriptores_.size() > 64) {
      error_ = "directorio sin fin";
      return;
    }
    const std::string dll = cadena_c(d.nombre);
    const int64_t tabla = desplazamiento(d.tabla);
    const int64_t busqueda = desplazamiento(d.busqueda);
    if (tabla < 0 || busqueda < 0) {
      error_ = "tabla de " + dll + " fuera del archivo";
      return;
    }
    for (uint32_t i = 0;; ++i) {
      const uint64_t entrada = u64(static_cast<size_t>(tabla) + 8 * i);
      if (entrada == 0) break;
      ImportacionPe imp;
      imp.dll = dll;
      imp.rva_slot = d.tabla + 8 * i;
      imp.rva_nombre = static_cast<uint32_t>(entrada);
      imp.busqueda_igual = u64(static_cast<size_t>(busqueda) + 8 * i) == entrada;
      // Bit 63 marks an import by number, which has no name entry to read.
      if (entrada >> 63) {
        error_ = "importacion por ordinal";
        return;
      }
      // The name follows a 16-bit hint.
      imp.funcion = cadena_c(imp.rva_nombre + 2);
      importaciones_.push_back(imp);
    }
  }
}

}  // namespace prueba_pe
