#include "door/datebook/maintenance.h"

#include <cmath>
#include <memory>
#include <optional>

#include "door/datebook/datebook.h"
#include "door/datebook/maintenance_lock.h"
#include "door/datebook/maintenance_progress.h"
#include "door/guards/exits.h"
#include "door/session/log.h"
#include "door/session/terminal.h"
#include "shared/text_items.h"

namespace {

constexpr std::string_view kMonthTable = "000031059090120151181212243273304334";

int MonthOf(const std::string& date) {
  return static_cast<int>(LeadingInteger(std::string_view(date).substr(0, 2)));
}

void LogLine(Session& s, const std::string& text) { s.files.AppendText(kLogFileName, text + "\r\n"); }

void StartProgressLine(Session& s, const std::string& today) {
  SendText(s, "Updating the Date Book...", SendMode::kPrompt);
  LogLine(s, today + " " + s.clock.TimeText() + "  Daily Maintenance ran");
}

std::string Today(Session& s) { return s.options.today.empty() ? s.clock.DateText() : s.options.today; }

// Ages and deletes from record first on; progress is told of every change
// before it is made.
void AgeMembers(Session& s, int first, int days, ProgressWriter& progress) {
  const int inactive = s.config.inactive_days;
  ScanUsers(s, first, s.entry.slot_count, [&](int r, const UserRecord& read) {
    UserRecord u = read;
    const std::string name = u.TrimmedName();
    if (!name.empty() && !u.IsDeleted() && (u.user_status & kAllowedToEnter) != 0) {
      const int n = (u.user_status & kDaysMask) + days;
      progress.Changing(r, u.Encode());
      if (n > inactive) {
        const std::string text = "Deleting " + name + " (on" + Num(n) + " days ago)";
        // The caller waiting at logon does not see who is deleted.
        s.console.Write(text + "\r");
        LogLine(s, std::string(21, ' ') + text);
        WriteAnswerRecord(s, r, std::string(static_cast<size_t>(s.entry.answer_length), ' '));
        u.user_name = UserRecord::DeletedName();
      } else {
        u.user_status = static_cast<int16_t>((n & kDaysMask) + (u.user_status & kNewMemberStatus));
      }
      WriteUser(s, r, u);
    }
    if ((r + 1) % 50 == 0) SendText(s, ".", SendMode::kEcho);
    return !name.empty();
  });
}

// Finishes the aging pass that progress describes. The pass that was cut
// short logged the heading already.
void ResumeMaintenance(Session& s, const MaintenanceProgress& p) {
  SendText(s, "Updating the Date Book...", SendMode::kPrompt);
  int first = 1;
  if (p.record > 0) {
    const bool untouched = ReadUser(s, p.record).Encode() == p.before;
    first = untouched ? p.record : p.record + 1;
  }
  ProgressWriter progress(s, p);
  AgeMembers(s, first, p.days, progress);
  SendText(s, "", SendMode::kLine);
}

}  // namespace

bool ValidStamp(const std::string& date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (date[i] < '0' || date[i] > '9') return false;
  const int month = std::stoi(date.substr(0, 2)), day = std::stoi(date.substr(3, 2));
  const int year = std::stoi(date.substr(6));
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2107 || month < 1 || month > 12) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day >= 1 && day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool DateBefore(const std::string& a, const std::string& b) {
  auto key = [](const std::string& d) { return d.substr(6) + d.substr(0, 2) + d.substr(3, 2); };
  return key(a) < key(b);
}

int DayNumber(const std::string& date) {
  const int month = MonthOf(date);
  const std::string_view d(date);
  const int day = static_cast<int>(LeadingInteger(d.substr(std::min<size_t>(3, d.size()), 2)));
  const int year = static_cast<int>(LeadingInteger(d.substr(d.size() < 4 ? 0 : d.size() - 4)));
  const int leap = (year % 4 == 0 && year % 400 != 0 && month > 2) ? 1 : 0;
  // A month outside 1-12 has no entry in the table; callers check the
  // stamp first (ValidStamp).
  const int before = month >= 1 && month <= 12
                         ? static_cast<int>(LeadingInteger(kMonthTable.substr(static_cast<size_t>(month - 1) * 3, 3)))
                         : 0;
  const int day_of_year = before + day + leap;
  return static_cast<int>(std::floor((year - 1980) * 365.25 + day_of_year + 0.5));
}

void DailyMaintenance(Session& s, const std::string& stamp, const std::string& today) {
  StartProgressLine(s, today);
  const int days = DayNumber(today) - DayNumber(stamp);
  if (days < 1) {
    SendText(s, "", SendMode::kLine);
    return;
  }
  MaintenanceProgress p;
  p.stamp = stamp;
  p.today = today;
  p.days = days;
  ProgressWriter progress(s, p);
  AgeMembers(s, 1, days, progress);
  SendText(s, "", SendMode::kLine);
}

void CheckDay(Session& s) {
  const int option = s.options.maintenance_option;
  if (option == 2) return;
  const std::string today = Today(s);

  std::unique_ptr<MaintenanceLock> lock;
  try {
    lock = std::make_unique<MaintenanceLock>(s);
  } catch (const platform::DoorError&) {
    // day.qp cannot be opened: no maintenance this time, only a new stamp.
  }
  if (!lock) {
    s.files.WriteAll(kDayStampName, today + "\r\n");
    if (option == 1) LeaveDoorAtOnce(s);
    return;
  }

  // A second node waited for the lock above and now finds today's stamp.
  std::optional<std::string> stamp = lock->ReadStamp();
  bool compacted = false;
  if (auto p = ReadMaintenanceProgress(s); p && stamp && *stamp == p->stamp) {
    ResumeMaintenance(s, *p);
    CompactProfiles(s);
    compacted = true;
    lock->WriteStamp(p->today);
    stamp = p->today;
  }
  if (stamp && DateBefore(today, *stamp)) {
    // A clock set back (or never set): the stamp never moves back,
    // or the next start with the right clock would age everyone by years.
    LogLine(s, today + " " + s.clock.TimeText() + "  Day stamp " + *stamp +
                   " is later than today: no maintenance");
    if (option == 1) CompactProfiles(s);
    RemoveMaintenanceProgress(s);
    lock.reset();
    if (option == 1) LeaveDoorAtOnce(s);
    return;
  }
  if (stamp && *stamp != today) {
    DailyMaintenance(s, *stamp, today);
    CompactProfiles(s);
  } else if (stamp && option == 1 && !compacted) {
    CompactProfiles(s);
  }
  // The stamp first: without progress and with the old stamp a restart
  // would age everyone again.
  lock->WriteStamp(today);
  RemoveMaintenanceProgress(s);
  lock.reset();
  if (option == 1) LeaveDoorAtOnce(s);
}
