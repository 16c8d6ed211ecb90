#pragma once

namespace servicios {

// What a program of the tool chain sets before anything else: SIGINT,
// SIGTERM, SIGHUP and memory that cannot be had abandon the run, which then
// fails and cleans up as after any failing step (abandono.h); and a write
// into a pipe nobody reads or past the file-size limit fails with its error
// code instead of ending the process by a signal. The children that the
// operating-system layer starts get these signals back in their default
// disposition, but for one of the first three that the program was started
// with ignored: that one stays ignored for them too.
void iniciar_programa();

}  // namespace servicios
