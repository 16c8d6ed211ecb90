#include "zovezodid/elf/guarda_linux.h"

#include <string>

#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/x64/convenciones.h"

namespace zovezodid {

using namespace std::string_literals;

void x64_guarda_pila_linux(BufferCodigo& buffer) {
  x64_rel32(buffer,
            "\x4C\x8D\x9C\x24"s + bytes_le32(-kHolguraPilaLinux) +  // lea r11,[rsp-0x1000]
                "\x4D\x39\xF3"                                      // cmp r11,r14
                "\x0F\x82"s,                                        // jb fatal
            "fatal");
}

void x64_prologo_linux(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  x64_prologo_guarda(buffer, x64_guarda_pila_linux, parametros, locales, indice);
}

}  // namespace zovezodid
