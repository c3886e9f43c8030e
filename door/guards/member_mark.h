// One session per member: while a member's session runs, a small file
// beside the date book, locked by the session, says which node and process
// he is on. Both BBSes refuse a second logon of one user, so a new session
// of a member whose mark is still held means the older one has lost its
// caller without being told (a host that sent no hang-up): the new session
// asks it to end, and waits for its lock to go before it reads the
// member's records. A lock dies with its process, so the mark of a door
// that was killed never stands in the way.
#pragma once

#include <string>

#include "door/core/session.h"

// How long a new session waits for the older one to end.
inline constexpr double kMarkWaitSeconds = 10;

// The mark's file for a member (by his name, any letter case).
std::string MemberMarkName(std::string_view first, std::string_view last);

// Takes the caller's mark, ending an older session of his first. A local
// (/L) session neither takes one nor ends another. When the older session
// does not go within kMarkWaitSeconds, this one is refused and ends.
void ClaimMemberMark(Session& s);
// Gives the mark up (a caller who stays a guest has no entry to guard).
void DropMemberMark(Session& s);

// Whether a newer session of the member has asked this one to end; node:
// the node it is on. A cheap read, made once a second.
bool MemberMarkTaken(Session& s, std::string& node);
