// The BBS drop files.
#pragma once

#include "door/session/session.h"

void ReadDropFile(Session& s);
