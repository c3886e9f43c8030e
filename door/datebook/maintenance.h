// Daily maintenance: aging and deleting members, compacting the profiles.
#pragma once

#include <string>

#include "door/core/report.h"
#include "door/datebook/datebook.h"

inline constexpr const char* kDayStampName = "day.qp";

// The day's check at start-up (and /M) for today (mm-dd-yyyy), by the
// maintenance option (0 as needed, 1 always compact, 2 never): under the
// maintenance lock, ages the book when the stamp is older (finishing a
// pass cut short first), compacts the profiles and writes the stamp. It
// changes the book's files, day.qp, maint.qp and qpdoor.log, and tells
// report what it does. CheckDay (entry_points.h) is its entry point.
void MaintainDay(DateBook book, Report& report, const std::string& today, int option);
int DayNumber(const std::string& date);
void DailyMaintenance(DateBook book, Report& report, const std::string& stamp,
                      const std::string& today);
// Call with the maintenance lock held (MaintainDay does).
void CompactProfiles(DateBook book, Report& report);

// A whole mm-dd-yyyy naming a real day of 1980-2107 (the dates DOS keeps).
bool ValidStamp(const std::string& date);
// Date a (mm-dd-yyyy) earlier than date b.
bool DateBefore(const std::string& a, const std::string& b);
