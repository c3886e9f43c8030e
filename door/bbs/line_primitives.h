// Opening the caller's line and the line primitives the rest of the door
// uses. They go through the FOSSIL driver or the built-in serial routines,
// as use_fossil says.
#pragma once

#include <string>
#include <string_view>

#include "door/session/session.h"

// Returns true to stop (the door then leaves at once).
bool OpenLine(Session& s);
bool CarrierPresent(Session& s);
void LowerDTR(Session& s);
// FOSSIL functions 0Ah and 09h; nothing with the built-in routines.
void PurgeInput(Session& s);
void PurgeOutput(Session& s);
void CloseFossil(Session& s);
// Closes the port of the built-in routines (carrier loss, exit). The UART's
// registers stay reachable, so LowerDTR still works afterwards.
void ClosePort(Session& s);
// The remote writer: every byte to the caller, nothing when port_open is false.
void RemoteWrite(Session& s, std::string_view bytes);
// What the line has received, without waiting (up to max bytes).
std::string RemoteRead(Session& s, size_t max);
// Descriptor the event loop polls for received characters; -1 when none.
int LineFd(Session& s);
