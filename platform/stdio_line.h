// The caller on the door's standard input and output, as BBS packages start
// doors today. A terminal there is put into raw mode (no echo, no CR/LF
// translation, no output processing, no signals from the caller's keys) and
// given back as it was at close, at exit and on SIGTERM, SIGINT, SIGQUIT and
// SIGABRT. A SIGHUP is the caller hanging up, like end of input or EIO:
// carrier is gone and nothing more is read or written.
#pragma once

#include <memory>

#include "platform/line.h"

namespace platform {

std::unique_ptr<Line> OpenStdioLine();

// The first thing a door started by a BBS does: the handlers above, and a
// terminal on standard input put into raw mode at once, so that its own
// echo of what the caller types ahead is as short as it can be. The modes
// are given back as they were, as for the line.
void TakeStandardIoEarly();
// Standard input is a tty with modem lines (a serial port, not a
// pseudo-terminal).
bool StandardInputIsSerialPort();
// The door was typed at a shell: standard input is a terminal and the door
// a job in its foreground, in a process group other than the session's. A
// sysop's interactive shell runs each command as a job of its own; a BBS
// that gives a door a pseudo-terminal starts it in a new session with no
// job control, so this never holds for a caller's line.
bool StandardInputIsShellJob();

}  // namespace platform
