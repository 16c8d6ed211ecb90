#pragma once

#include <string>
#include <string_view>

namespace zovezodid {

// Writes the finished executable to `ruta` (a path already checked) or ends
// the process through fatal(). A symbolic link is followed to its target. A
// regular file, existing or new, is replaced whole: the content is written to
// an unnamed file in the same directory and gets a name only when complete,
// keeping the permission bits and, where it can, the owner of the file it
// replaces; so a failed or killed run leaves the path as it was. An existing
// file that cannot be opened for writing is a failure; one whose directory
// takes no new file, or whose owner cannot be kept, is emptied and written in
// place. Anything else at the path (a device, a FIFO) is written through.
// A path found free may be taken while the new file is written (another run
// writing the same output): what took it is not looked at but replaced by
// the new file as it stands, with the mode of a new file (0666 less the
// umask) and this run's owner, so the last complete writer wins; only a
// directory there is a failure. A hidden name the content waits under is
// known to the interruption handler (interrupcion.h), which removes it.
void escribir_salida(const std::string& ruta, std::string_view datos);

}  // namespace zovezodid
