// The profile editor (mode 0) and the profile clearing (mode 1).
#pragma once

#include "door/session/session.h"

void EditProfile(Session& s, int mode);
void FreeProfileRun(Session& s, int n);
