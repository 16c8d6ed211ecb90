#pragma once

namespace zovezodid {

// SIGINT, SIGTERM and SIGHUP end a run as any failure does: status 1, no
// message, and nothing of the run left behind; the output path keeps what it
// held. A signal the program was started with ignored stays ignored. Called
// once, before anything is read.
void terminar_al_interrumpir();

// The hidden name, in directory `dir` (a descriptor or AT_FDCWD), under which
// the new output waits to be renamed over the old one: what an interruption
// removes before it ends the run. `nombre` must stay valid until
// olvidar_nombre_pendiente(); a name that does not exist (yet) is harmless.
void anotar_nombre_pendiente(int dir, const char* nombre);
void olvidar_nombre_pendiente();

}  // namespace zovezodid
