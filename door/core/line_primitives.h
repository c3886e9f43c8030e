// The line primitives the door uses, all through the one driver OpenLine
// (door/bbs/open_line.h) chose (line_driver.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/core/line_driver.h"
#include "door/core/session.h"

// Makes driver the session's, with the caller's escape sequences filtered
// out of what it reads. A device put on the session without OpenLine is
// driven as the descriptor it is.
void UseLineDriver(Session& s, std::unique_ptr<LineDriver> driver);
bool CarrierPresent(Session& s);
void LowerDTR(Session& s);
// Discards what the FOSSIL driver holds; nothing with the other drivers.
void PurgeInput(Session& s);
void PurgeOutput(Session& s);
// The one way the line is closed (exits, XOFF time-out, restart, a session
// that turned out local): port_open cleared, then the driver closed (FOSSIL:
// flow control off, output sent, driver deinitialised; the built-in
// routines: the COM port closed, its registers still reachable for
// LowerDTR). Closing twice does nothing more.
void CloseLine(Session& s);
// The timer fetches received characters: the driver raises no event.
bool LinePolledByTimer(Session& s);
// The remote writer: every byte to the caller, nothing when port_open is false.
void RemoteWrite(Session& s, std::string_view bytes);
// What the line has received, without waiting (up to max bytes); the
// caller's escape sequences are taken out, below everything that looks at
// what the caller typed.
std::string RemoteRead(Session& s, size_t max);
// Descriptor the event loop polls for received characters; -1 when none.
int LineFd(Session& s);
