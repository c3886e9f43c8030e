#include "door/datebook/sysop_editor.h"

void SysopEditor(Session&) {}
void EditUsers(Session&) {}
void ListCallerLog(Session&) {}
