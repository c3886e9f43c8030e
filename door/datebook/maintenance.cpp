#include "door/datebook/maintenance.h"

void CheckDay(Session&) {}
int DayNumber(const std::string&) { return 0; }
void DailyMaintenance(Session&, const std::string&, const std::string&) {}
void CompactProfiles(Session&) {}
