// Daily maintenance: aging and deleting members, compacting the profiles.
#pragma once

#include <string>

#include "door/session/session.h"

inline constexpr const char* kDayStampName = "day.qp";

void CheckDay(Session& s);
int DayNumber(const std::string& date);
void DailyMaintenance(Session& s, const std::string& stamp, const std::string& today);
// Call with the maintenance lock held (CheckDay does).
void CompactProfiles(Session& s);

// A stamp whose month, read as DayNumber reads it, is 1 to 12.
bool ValidStamp(const std::string& date);
