// The sysop's function keys, chat and shell, and the locked-out sysop menu.
#pragma once

#include "door/core/session.h"

[[noreturn]] void OnF1(Session& s);
void OnF2(Session& s);
void OnF10(Session& s);
void SysopShell(Session& s);
void SysopChat(Session& s);
[[noreturn]] void LockedOutMenu(Session& s);
