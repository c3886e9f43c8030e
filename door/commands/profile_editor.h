// The profile editor (mode 0) and the profile clearing (mode 1).
#pragma once

#include "door/session/session.h"

// mode 0: interactive editing of the caller's profile; mode 1: frees the
// stored profile without dialogue (the Clear command).
void EditProfile(Session& s, int mode);
// Turns the n records of the caller's run from profile_start into a free
// run, sets profile_start to 0 and writes the UserRecord.
void FreeProfileRun(Session& s, int n);
