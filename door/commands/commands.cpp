#include "door/commands/commands.h"

void ClearCommand(Session&) {}
void HideCommand(Session&) {}
void QuitCommand(Session&) {}
void InstructionsCommand(Session&) {}
