#pragma once

namespace zovezodid {

// The whole run of the program over argv[1..]; returns only on success.
void principal_zovezodid(int argc, char** argv);

}  // namespace zovezodid
