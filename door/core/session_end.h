// The end of a session as the core knows it: what unwinds to main, and
// the closing that every way out runs (the exits are door/guards/exits.h).
#pragma once

#include "door/core/session.h"

// Thrown once the exit steps have run; main ends the program with code 0.
struct SessionEnd {};
// Thrown after the sysop editor; main runs start-up again with a fresh
// session and the same command line.
struct RestartDoor {};

// Closes every file and the line (the exit steps without ending).
void CloseAll(Session& s);
// The exit steps, then SessionEnd: every step is tried, so that the door
// always ends.
[[noreturn]] void LeaveDoorAtOnce(Session& s);

// The end of a session on a signal from outside, as on a hang-up: the
// exit steps, with the session's log line ("Carrier dropped!" for SIGHUP,
// a line naming the signal for the others). Nothing half-typed is kept.
[[noreturn]] void EndOnSignal(Session& s, int sig);
