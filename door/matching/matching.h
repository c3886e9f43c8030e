// Matchmaking: the M and S commands, the match run and the browser.
#pragma once

#include "door/session/session.h"

void StartMatches(Session& s);
void StartScan(Session& s);
