// Runs the sysop's command interpreter on the local terminal and waits.
#pragma once

#include "platform/console.h"

namespace platform {

// Runs $SHELL (else /bin/sh) interactively with the console out of raw mode;
// returns its exit status.
int RunShell(Console& console);

// This process's id, for records that say which door holds something.
int CurrentProcessId();

}  // namespace platform
