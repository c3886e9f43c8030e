#include "door/matching/matching.h"

void StartMatches(Session&) {}
void StartScan(Session&) {}
