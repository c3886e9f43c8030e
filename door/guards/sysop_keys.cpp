#include "door/guards/sysop_keys.h"

#include "door/guards/exits.h"

void OnF1(Session& s) { LeaveDoorAtOnce(s); }
void OnF2(Session& s) { SysopShell(s); }
void OnF10(Session& s) { SysopChat(s); }
void SysopShell(Session&) {}
void SysopChat(Session&) {}
void LockedOutMenu(Session& s) { LeaveDoor(s); }
