#pragma once

namespace zovezodid {

// The whole run of the program over argv[1..]: checks the command line, reads
// the input module, loads and validates it, translates it and writes the
// executable, then ends the process with status 0 (without freeing what the
// run built); every failure ends it with status 1.
void principal_zovezodid(int argc, char** argv);

}  // namespace zovezodid
