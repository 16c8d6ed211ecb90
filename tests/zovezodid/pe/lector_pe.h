#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A reader of PE32+ files for the tests, written apart from the image writer:
// it walks the headers and the import directory the way a loader does.
namespace prueba_pe {

struct SeccionPe {
  std::string nombre;
  uint32_t tamano_virtual = 0, direccion_virtual = 0, tamano_crudo = 0, puntero_crudo = 0,
           caracteristicas = 0;
};

struct ImportacionPe {
  std::string dll;
  std::string funcion;
  uint32_t rva_slot = 0;     // the address-table slot
  uint32_t rva_nombre = 0;   // its hint/name entry
  bool busqueda_igual = false;  // the lookup-table entry holds the same value
  bool operator==(const ImportacionPe&) const = default;
};

struct DescriptorPe {
  uint32_t busqueda = 0, sello = 0, cadena = 0, nombre = 0, tabla = 0;
  bool operator==(const DescriptorPe&) const = default;
};

class ImagenPe {
 public:
  explicit ImagenPe(std::string bytes);

  const std::string& bytes() const { return bytes_; }
  uint64_t u16(size_t o) const { return leer(o, 2); }
  uint64_t u32(size_t o) const { return leer(o, 4); }
  uint64_t u64(size_t o) const { return leer(o, 8); }

  const std::vector<SeccionPe>& secciones() const { return secciones_; }
  const SeccionPe* seccion(const std::string& nombre) const;
  uint32_t rva_directorio(int i) const { return static_cast<uint32_t>(u32(0x108 + 8 * i)); }
  uint32_t tamano_directorio(int i) const { return static_cast<uint32_t>(u32(0x10C + 8 * i)); }

  // File offset of an RVA inside a section with file data; -1 otherwise.
  int64_t desplazamiento(uint32_t rva) const;
  // The raw bytes of .idata.
  std::string idata() const;

  // The import descriptors up to the zero one, and every import in directory
  // order, then slot order.
  const std::vector<DescriptorPe>& descriptores() const { return descriptores_; }
  const std::vector<ImportacionPe>& importaciones() const { return importaciones_; }
  // What went wrong while reading, or empty.
  const std::string& error() const { return error_; }

 private:
  uint64_t leer(size_t o, int n) const;
  std::string cadena_c(uint32_t rva) const;
  void leer_importaciones();

  std::string bytes_;
  std::vector<SeccionPe> secciones_;
  std::vector<DescriptorPe> descriptores_;
  std::vector<ImportacionPe> importaciones_;
  std::string error_;
};

}  // namespace prueba_pe
