/*
 * Holds the launcher's fixed texts and gives them out as views of static storage, valid for the
 * whole process.
 */
#include "lanzador/textos.h"

namespace lanzador {

namespace {

// Adjacent literals join into one text, and the last two share a line because no line feed parts
// them. The text has no final line feed, since printing adds it.
constexpr std::string_view kAyuda =
    "Quivrena CLI nativo (candidato R6)\n"
    "Uso: quivrena-candidato [repl [--sin-prompt] | --ayuda | --version]\n"
    "quivrena-candidato [ejecutar] archivo.quir [argumentos...]\n"
    "quivrena-candidato compilar archivo.quir [salida.zpc]\n"
    "quivrena-candidato construir archivo.quir [salida]\n"
    "quivrena-candidato verificar archivo.quir|archivo.zpc\n"
    "REPL operativo con configuracion explicita. QUIVRENA_N3_BASE y QUIVRENA_N3_TRABAJO; "
    "para publicar, QUIVRENA_N3_PREFIJO y QUIVRENA_N3_PUBLICACION.";

constexpr std::string_view kAyudaPlan =
    "Quivrena CLI nativo (candidato)\n"
    "Uso: quivrena [repl [--sin-prompt] | --ayuda | --version]\n"
    "quivrena [ejecutar] archivo.quir [argumentos...]\n"
    "quivrena compilar archivo.quir [salida.zpc]\n"
    "quivrena construir archivo.quir [salida]\n"
    "quivrena verificar archivo.quir|archivo.zpc\n"
    "REPL: plan preparado; lanzador nativo pendiente.";

constexpr std::string_view kVersion = "Quivrena 1.9.56-candidata | CLI nativo R6";

// The byte counts, without the terminating NUL, pin the texts: an edit that changes a length stops
// the build until its number is changed too.
static_assert(kAyuda.size() == 466);
static_assert(kAyudaPlan.size() == 316);
static_assert(kVersion.size() == 41);

}  // namespace

std::string_view texto_ayuda() { return kAyuda; }
std::string_view texto_ayuda_plan() { return kAyudaPlan; }
std::string_view texto_version() { return kVersion; }

}  // namespace lanzador
