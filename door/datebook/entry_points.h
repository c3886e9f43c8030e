// Where a session enters the date book: each of these only takes the
// parts its real function is handed out of the Session and calls it.
#pragma once

#include "door/core/session.h"
#include "door/datebook/datebook.h"

// entry point: unpacks the session (its files, book state and the shape
// of its configuration).
inline DateBook BookOf(Session& s) { return DateBook{s.files, s.book, ShapeOf(s.config)}; }
// entry point: unpacks the session (the answers layout of its
// configuration).
inline AnswerLayout LayoutOf(const Session& s) { return ShapeOf(s.config).answers; }

// The day's check (MaintainDay) by the command line's maintenance option
// and date; /M then ends the session. Entry point: unpacks the session.
void CheckDay(Session& s);
// The sysop's D (EditAfterPassword); ends in a restart of the door
// (RestartDoor) unless the password was wrong. Entry point: unpacks the
// session.
void SysopEditor(Session& s);
// The locked-out sysop menu's editor (EditMembers). Entry point: unpacks
// the session.
void EditUsers(Session& s);
// L (ListLog). Entry point: unpacks the session.
void ListCallerLog(Session& s);
