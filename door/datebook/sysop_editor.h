// The sysop user editor and the caller-log listing.
#pragma once

#include <string>

#include "door/core/match_state.h"
#include "door/core/report.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"

// The sysop's editor: asks his password (when ask_password) and checks it
// against sysop_password, then edits (EditMembers). True when the editing
// ran; the door then starts again (SysopEditor, entry_points.h, does so).
bool EditAfterPassword(Terminal& t, DateBook book, CallerEntry& entry, MatchState& matches,
                       LogSink& log, bool ask_password, const std::string& sysop_password);
// Finds, adds and edits members of the book until the sysop quits. Works
// through entry (its record number, status and buffer), which it gives
// back as it found it but for the buffer; a cleared preferences field
// invalidates matches. Logs that the editor was entered.
void EditMembers(Terminal& t, DateBook book, CallerEntry& entry, MatchState& matches, LogSink& log);
// Shows qpdoor.log and removes it when the sysop says so.
void ListLog(Terminal& t, platform::Files& files);
