/*
 * Both functions have empty bodies and leave the session unchanged.
 */
#include "door/commands/profile_editor.h"

void EditProfile(Session&, int) {}
void FreeProfileRun(Session&, int) {}
