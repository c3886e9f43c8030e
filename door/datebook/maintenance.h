// Daily maintenance: aging and deleting members, compacting the profiles.
#pragma once

#include <string>

#include "door/session/session.h"

inline constexpr const char* kDayStampName = "day.qp";

void CheckDay(Session& s);
int DayNumber(const std::string& date);
void DailyMaintenance(Session& s, const std::string& stamp, const std::string& today);
void CompactProfiles(Session& s);
