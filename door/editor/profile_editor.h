// The profile editor and the profile clearing. They take the session: the
// run is read, stored and freed in the date book's profile file, under its
// lock; the dialogue in between goes through the caller's Terminal.
#pragma once

#include "door/core/session.h"

enum class ProfileEditMode {
  kEdit,   // interactive editing of the caller's profile
  kClear,  // frees the stored profile without dialogue (the Clear command)
};

void EditProfile(Session& s, ProfileEditMode mode);
// Turns the n records of the caller's run from profile_start into a free
// run, sets profile_start to 0 and writes the UserRecord.
void FreeProfileRun(Session& s, int n);
