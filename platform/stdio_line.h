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

}  // namespace platform
