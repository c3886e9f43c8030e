// The profile editor and the profile clearing. The caller's run is read,
// stored and freed in the date book's profile file, under its lock; the
// record number comes from his entry; the dialogue in between goes through
// his Terminal.
#pragma once

#include "door/core/entry_state.h"
#include "door/core/terminal.h"
#include "door/datebook/datebook.h"

// The caller's profile edited and, when he saves, stored (nothing for a
// guest or without a profile file).
void EditProfile(Terminal& t, DateBook book, const CallerEntry& entry);
// Frees the caller's stored profile without dialogue (the Clear command).
void ClearStoredProfile(DateBook book, const CallerEntry& entry);
// Turns the n records of the caller's run from profile_start into a free
// run, sets profile_start to 0 and writes the UserRecord.
void FreeProfileRun(DateBook book, const CallerEntry& entry, int n);
