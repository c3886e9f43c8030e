// The BBS drop files: DORINFO<n>.DEF (RBBS-PC), CALLINFO.BBS (Wildcat!),
// PCBOARD.SYS with the USERS file (PCBoard 14.0), and DOOR.SYS and
// DOOR32.SYS of the generic types 3 and 4.
#pragma once

#include <string>

#include "door/core/session.h"

// Reads the drop file of the configured bbs_type into the session. Ends the
// door at once on an invalid CALLINFO.BBS baud-rate code; a missing or
// short file is a DoorError.
void ReadDropFile(Session& s);
// The full name of the configured bbs_type's drop file.
std::string DropFileName(const Session& s);
