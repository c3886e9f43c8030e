// The activity log qpdoor.log and the status line on row 25.
#pragma once

#include <string_view>

#include "door/session/session.h"

inline constexpr const char* kLogFileName = "qpdoor.log";

void WriteLog(Session& s, std::string_view text);
void ShowStatusLine(Session& s);
// Draws text at row 25, column col, in colour fg on black, and puts the
// cursor and the console colour back (status line, XOFF mark, time left).
void WriteStatusField(Session& s, int col, int fg, std::string_view text);
// The console colour the door's text is in: current_fg on current_bg on a
// colour console when both are set, else 2 on 0.
void RestoreConsoleColour(Session& s);
