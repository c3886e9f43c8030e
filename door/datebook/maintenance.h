// Daily maintenance: aging and deleting members, compacting the profiles.
#pragma once

#include <string>

#include "door/core/session.h"

inline constexpr const char* kDayStampName = "day.qp";

void CheckDay(Session& s);
int DayNumber(const std::string& date);
void DailyMaintenance(Session& s, const std::string& stamp, const std::string& today);
// Call with the maintenance lock held (CheckDay does).
void CompactProfiles(Session& s);

// A whole mm-dd-yyyy naming a real day of 1980-2107 (the dates DOS keeps).
bool ValidStamp(const std::string& date);
// Date a (mm-dd-yyyy) earlier than date b.
bool DateBefore(const std::string& a, const std::string& b);
