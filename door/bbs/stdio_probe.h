// Whether the caller will be on the door's standard input and output, known
// before start-up opens the local console there: QPDOOR_COM<n>=stdio, or a
// DOOR32.SYS (handle -1) or DOOR.SYS ("COM0:STDIO") that says so, or that
// names descriptor 0 or 1.
#pragma once

#include <string>

#include "door/session/session.h"

bool HandsOverStandardIo(const HandedLine& line);
// Reads the configuration, the command line and the drop file on a scratch
// session (whose console is not the real one). Any failure answers false:
// start-up then reports it as usual.
bool CallerOnStandardIo(Session& scratch, const std::string& command_line);
