#pragma once

namespace zovezodid {

// The whole run of the program over argv[1..]: checks the command line, reads
// the input module, loads and validates it, translates it and writes the
// executable. Returns only on success; every failure ends the process with
// status 1.
void principal_zovezodid(int argc, char** argv);

}  // namespace zovezodid
