#pragma once

// A run being abandoned: the program was asked to stop (SIGINT, SIGTERM or
// SIGHUP) or its memory ran out. From that moment the operating-system
// layer refuses every operation that would take the run further (see
// sistema_operativo.h), so the step under way fails by value as any failing
// step does, and the clean-up of that failure runs: removals, closes,
// status, listing, writes and the wait for a child still work. Nothing
// undoes the state, and a second signal leaves it as it is; only SIGKILL
// ends the program before its clean-up.

#include <cstdint>

namespace servicios {

// 0 while the run goes on; else the code of what started the abandonment
// (kInterrumpido or kSinMemoria, codigos.h), the first one when there were
// several.
int64_t codigo_abandono();

// Starts abandoning the run with that code (not 0); a run already being
// abandoned keeps its code. Safe in a signal handler.
void abandonar(int64_t codigo);

// Installs what starts the abandonment, before the program makes anything;
// a second call changes nothing.
// - SIGINT, SIGTERM and SIGHUP get a handler, installed so that a blocking
//   wait returns. A signal the program was started with ignored stays
//   ignored, for it and its children, as a job started under nohup or in
//   the background expects.
// - Memory that cannot be had: a reserve block is given back the first
//   time, so that the failing step, the clean-up and the failure line have
//   memory to finish with; the second time the process ends through
//   fatal(). A reserve that cannot be had at all ends it at once.
void vigilar_abandono();

// A child the run waits for. While one is watched, abandoning the run ends
// the child with SIGKILL, so that the wait for it returns and the clean-up
// runs; a run already being abandoned ends it at once. The child must not
// have been reaped before the watch ends, so that its id cannot have passed
// to another process.
class HijoVigilado {
 public:
  explicit HijoVigilado(int64_t pid);
  ~HijoVigilado();
  HijoVigilado(const HijoVigilado&) = delete;
  HijoVigilado& operator=(const HijoVigilado&) = delete;
};

// While one lives, a SIGINT is the business of the program the run has in
// the foreground, which has it from the terminal too: it neither abandons
// the run nor ends that program, and the run waits for it as for any child.
// SIGTERM and SIGHUP still do both.
class ProgramaEnPrimerPlano {
 public:
  ProgramaEnPrimerPlano();
  ~ProgramaEnPrimerPlano();
  ProgramaEnPrimerPlano(const ProgramaEnPrimerPlano&) = delete;
  ProgramaEnPrimerPlano& operator=(const ProgramaEnPrimerPlano&) = delete;
};

}  // namespace servicios
