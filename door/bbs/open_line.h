// Opening the caller's line: the drop file's port, the device, the driver
// and the caller's character set.
#pragma once

#include "door/core/session.h"

// Returns true to stop (the door then leaves at once).
bool OpenLine(Session& s);
