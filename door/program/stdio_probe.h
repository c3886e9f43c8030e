// Whose the door's standard input and output are, known before start-up
// opens the local console there. CallerOnStandardIo: QPDOOR_COM<n>=stdio,
// or a DOOR32.SYS (handle -1) or DOOR.SYS ("COM0:STDIO") that says so, or
// that names descriptor 0 or 1. OwnerOfStandardIo: whether they may be the
// sysop's console at all.
#pragma once

#include <string>

#include "door/core/session.h"

// Reads the configuration, the command line and the drop file on a scratch
// session (whose console is not the real one). Any failure answers false:
// start-up then reports it as usual.
bool CallerOnStandardIo(Session& scratch, const std::string& command_line);

// Whose standard I/O is, known from the command line and the environment
// alone before anything is shown: the sysop's when he started the door
// himself (/L, /M, or asking for the help), when QPDOOR_CONSOLE=1 says that
// the host runs the door on his terminal, or, without QPDOOR_CONSOLE, when
// a QPDOOR_COM<n> names a device (the caller is on a modem line);
// otherwise (a BBS started it, QPDOOR_CONSOLE=0) nobody's console, as it
// may be the caller's. The setting still gives way to a caller on
// standard I/O (CallerOnStandardIo).
enum class StandardIoOwner { kNobody, kSysopByOption, kSysopBySetting };
StandardIoOwner OwnerOfStandardIo(Session& scratch, const std::string& command_line);
