// The sysop user editor and the caller-log listing.
#pragma once

#include "door/core/session.h"

// Ends in a restart of the door (RestartDoor) unless the password was wrong.
void SysopEditor(Session& s);
void EditUsers(Session& s);
void ListCallerLog(Session& s);
