/*
 * Binds the names that runtime code uses for import slots and arena objects to their places in the
 * image. For the current driver the use mask selects the table rows and the layout gives each
 * address; the older drivers pass a ready list of names and values instead.
 */
#include "zovezodid/generador/simbolos_v110.h"

#include "zovezodid/fallo.h"
#include "zovezodid/tabla_arena.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

namespace {

// The address tables whose slots the driver binds from the layout.
constexpr TablaIat kTablas[] = {TablaIat::kernel32, TablaIat::shell32, TablaIat::ntdll,
                                TablaIat::kernel32_procesos, TablaIat::ws2};

// A symbol the driver binds must lie where the image puts something.
void plantar_en(BufferCodigo& buffer, std::string_view nombre, int64_t rva) {
  // Without this stop, an unplaced object would get the value 0 - 0x1000, an address before the
  // code; a placed one at RVA 0x3000 gets 0x2000.
  if (rva == 0) fatal();
  plantar_simbolo(buffer, nombre, valor_simbolo(rva));
}

}  // namespace

void plantar_simbolos_v110(BufferCodigo& buffer, const pe::DisposicionV110& d, Usos usos) {
  // The layout knows arena objects by their index in kObjetosArena, so i must count skipped rows
  // too.
  for (size_t i = 0; i < std::size(kObjetosArena); ++i)
    if (se_cumple(kObjetosArena[i].liga, usos)) plantar_en(buffer, kObjetosArena[i].simbolo, d.objeto(i));
  for (TablaIat t : kTablas)
    for (const FilaImportacion& f : filas_tabla(t))
      if (se_cumple(f.liga, usos)) plantar_en(buffer, f.simbolo, d.ranura(f));
}

void plantar_simbolos(BufferCodigo& buffer, const std::vector<SimboloFijo>& simbolos) {
  for (const SimboloFijo& s : simbolos) plantar_simbolo(buffer, s.nombre, s.valor);
}

std::string_view nombre_slot_kernel32(int slot) {
  const FilasTabla filas = filas_tabla(TablaIat::kernel32);
  const auto i = static_cast<size_t>(slot);
  // A negative slot becomes a huge size_t, so this one comparison rejects both ends of the range.
  if (i >= filas.size()) fatal();
  return filas[i].simbolo;
}

}  // namespace zovezodid
