#include "door/datebook/maintenance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "door/core/log.h"
#include "door/core/report.h"
#include "door/datebook/datebook.h"
#include "door/datebook/maintenance_lock.h"
#include "door/datebook/maintenance_progress.h"
#include "door/datebook/record_file.h"
#include "door/datebook/users_lock.h"
#include "shared/text_items.h"

namespace {

constexpr std::string_view kMonthTable = "000031059090120151181212243273304334";

int MonthOf(const std::string& date) {
  return static_cast<int>(LeadingInteger(std::string_view(date).substr(0, 2)));
}

void StartProgressLine(Report& report, LogFile& log, const std::string& today) {
  report.Send("Updating the Date Book...", SendMode::kPrompt);
  log.Append(today + " " + report.TimeText() + "  Daily Maintenance ran\r\n");
}

// The lines of a block a pass cut short had logged already: what qpdoor.log
// holds past the length its progress kept (other nodes' lines among them).
std::string LoggedSince(platform::Files& files, int64_t length) {
  if (length < 0 || !files.Exists(kLogFileName)) return "";
  auto f = files.Open(kLogFileName, platform::OpenMode::kRead);
  const uint64_t size = f->Size();
  if (size <= static_cast<uint64_t>(length)) return "";
  return f->ReadAt(static_cast<uint64_t>(length), static_cast<size_t>(size - length));
}

// Takes line out of logged when it is there: it is not logged again.
bool TakeLogged(std::string& logged, const std::string& line) {
  const size_t at = logged.find(line);
  if (at == std::string::npos) return false;
  logged.erase(at, line.size());
  return true;
}

// Ages and deletes from record first on, a block at a time; progress is
// told of each block before it is changed. resumed: the progress of a pass
// cut short, whose block at resumed->record holds records already done.
// Each block is read, aged and written under the lock on qpusers.qp, so no
// other node's change to one of its records is lost; what the block shows
// (dots, the deleted members' names) is sent after the lock is let go, as
// sending may wait on the caller.
void AgeMembers(DateBook book, Report& report, LogFile& log, int first, int days,
                ProgressWriter& progress, const MaintenanceProgress* resumed) {
  DateBookState& state = book.state;
  const int inactive = book.shape.inactive_days;
  const int last = state.slot_count;
  platform::File& users = *state.users;
  const std::string never = UserRecord::Never().Encode();
  const std::string cleared(static_cast<size_t>(std::max(0, state.answer_length)), ' ');
  auto log_length = book.files.Open(kLogFileName, platform::OpenMode::kAppend);
  const int block_size =
      state.aging_block > 0 ? std::min(state.aging_block, kAgingBlock) : kAgingBlock;
  const std::unique_ptr<ProgressSink> dots_sink = report.StartDots();
  ProgressSink& dots = *dots_sink;
  std::string block;
  std::vector<bool> changed;
  // What the block shows, in order: a line of the screen, or "" for a dot.
  std::vector<std::string> shown;
  bool ended = false;
  for (int b = first; b <= last && !ended;) {
    const bool resuming = resumed && b == resumed->record;
    const int size = resuming ? static_cast<int>(resumed->marks.size()) : block_size;
    const int n = std::min(std::max(size, 1), last - b + 1);
    shown.clear();
    {
      UsersLock lock(book);
      // Answer records the file holds whole are cleared in place; only one
      // past its end needs the filler written before it.
      const int answers_held =
          state.answer_length > 0 ? WholeRecords(*state.answers, state.answer_length) : 0;
      block.assign(static_cast<size_t>(n) * kUserRecordLength, '\0');
      const size_t got = users.ReadInto(static_cast<uint64_t>(b - 1) * kUserRecordLength,
                                        block.data(), block.size());
      // A record the file does not hold whole reads as a never-used slot.
      for (size_t at = got / kUserRecordLength * kUserRecordLength; at < block.size();
           at += kUserRecordLength) {
        block.replace(at, kUserRecordLength, never);
      }
      // A resumed block keeps the progress it was cut short with: the marks
      // before the pass, against which done records are told, and the log's
      // length before its lines.
      std::string logged;
      if (resuming) {
        logged = LoggedSince(book.files, resumed->log_length);
      } else {
        progress.Changing(b, block, static_cast<int64_t>(log_length->Size()));
      }
      changed.assign(static_cast<size_t>(n), false);
      std::string lines;
      bool answers_cleared = false;
      for (int i = 0; i < n; ++i) {
        const int r = b + i;
        const size_t at = static_cast<size_t>(i) * kUserRecordLength;
        const std::string_view bytes = std::string_view(block).substr(at, kUserRecordLength);
        const std::string_view trimmed = TrimmedNameIn(bytes);
        const int status = StatusIn(bytes);
        const bool done = resuming && MarkOf(bytes) != resumed->marks[static_cast<size_t>(i)];
        if (!done && !trimmed.empty() && trimmed != kDeletedMark &&
            (status & kAllowedToEnter) != 0) {
          const int aged = (status & kDaysMask) + days;
          if (aged > inactive) {
            const std::string text =
                "Deleting " + std::string(trimmed) + " (on" + NumberText(aged) + " days ago)";
            // The caller waiting at logon does not see who is deleted.
            shown.push_back(text + "\r");
            const std::string line = std::string(21, ' ') + text + "\r\n";
            if (!TakeLogged(logged, line)) lines += line;
            if (r <= answers_held) {
              state.answers->WriteAt(static_cast<uint64_t>(r - 1) * cleared.size(), cleared);
            } else {
              WriteAnswerRecord(book, r, cleared);
            }
            answers_cleared = true;
            SetDeletedNameIn(block.data() + at);
          } else {
            SetStatusIn(block.data() + at,
                        static_cast<int16_t>((aged & kDaysMask) + (status & kNewMemberStatus)));
          }
          changed[static_cast<size_t>(i)] = true;
        }
        if ((r + 1) % 50 == 0) shown.emplace_back();
        if (trimmed.empty()) {
          changed.resize(static_cast<size_t>(i) + 1);
          ended = true;
          break;
        }
      }
      log.Append(lines);
      WriteChangedRecords(users, b, kUserRecordLength, block, changed);
      // Durable before the progress moves on to the next block (or the
      // stamp says the day is done): a power cut must not lose a block the
      // progress counts as aged, nor leave a member deleted whose answers
      // come back.
      if (answers_cleared) state.answers->Sync();
      if (std::find(changed.begin(), changed.end(), true) != changed.end()) users.Sync();
    }
    for (const std::string& text : shown) {
      if (text.empty()) {
        dots.Add();
      } else {
        // The screen shows the dots owed before the line, as they came.
        dots.Finish();
        report.Local(text);
      }
    }
    b += n;
  }
  // The pass is through: a restart (a kill during the compaction) need not
  // look at any record again.
  progress.Changing(last + 1, {}, -1);
  dots.Finish();
}

// Finishes the aging pass that progress describes. The pass that was cut
// short logged the heading already.
void ResumeMaintenance(DateBook book, Report& report, const MaintenanceProgress& p) {
  report.Send("Updating the Date Book...", SendMode::kPrompt);
  LogFile log(book.files);
  ProgressWriter progress(book.files, p);
  AgeMembers(book, report, log, p.record > 0 ? p.record : 1, p.days, progress,
             p.record > 0 ? &p : nullptr);
  report.Send("", SendMode::kLine);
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
  const int before = month >= 1 && month <= 12 ? static_cast<int>(LeadingInteger(kMonthTable.substr(
                                                     static_cast<size_t>(month - 1) * 3, 3)))
                                               : 0;
  const int day_of_year = before + day + leap;
  return static_cast<int>(std::floor((year - 1980) * 365.25 + day_of_year + 0.5));
}

void DailyMaintenance(DateBook book, Report& report, const std::string& stamp,
                      const std::string& today) {
  LogFile log(book.files);
  StartProgressLine(report, log, today);
  const int days = DayNumber(today) - DayNumber(stamp);
  if (days < 1) {
    report.Send("", SendMode::kLine);
    return;
  }
  MaintenanceProgress p;
  p.stamp = stamp;
  p.today = today;
  p.days = days;
  ProgressWriter progress(book.files, p);
  AgeMembers(book, report, log, 1, days, progress, nullptr);
  report.Send("", SendMode::kLine);
}

void MaintainDay(DateBook book, Report& report, const std::string& today, int option) {
  if (option == 2) return;
  platform::Files& files = book.files;

  std::unique_ptr<MaintenanceLock> lock;
  try {
    lock = std::make_unique<MaintenanceLock>(files);
  } catch (const platform::DoorError&) {
    // day.qp cannot be opened: no maintenance this time, only a new stamp.
  }
  if (!lock) {
    files.WriteAll(kDayStampName, today + "\r\n");
    return;
  }

  // A second node waited for the lock above and now finds today's stamp.
  std::optional<std::string> stamp = lock->ReadStamp();
  bool compacted = false;
  // maint.qp is looked up once: when there was none and no pass ran,
  // there is none to remove.
  bool progress_file = false;
  auto p = ReadMaintenanceProgress(files, &progress_file);
  if (p && stamp && *stamp == p->stamp) {
    ResumeMaintenance(book, report, *p);
    CompactProfiles(book, report);
    compacted = true;
    lock->WriteStamp(p->today);
    stamp = p->today;
  }
  if (stamp && DateBefore(today, *stamp)) {
    // A clock set back (or never set): the stamp never moves back,
    // or the next start with the right clock would age everyone by years.
    LogFile(files).Append(today + " " + report.TimeText() + "  Day stamp " + *stamp +
                          " is later than today: no maintenance\r\n");
    if (option == 1) CompactProfiles(book, report);
    if (progress_file) RemoveMaintenanceProgress(files);
    return;
  }
  if (stamp && *stamp != today) {
    DailyMaintenance(book, report, *stamp, today);
    progress_file = true;
    CompactProfiles(book, report);
  } else if (stamp && option == 1 && !compacted) {
    CompactProfiles(book, report);
  }
  // The stamp first: without progress and with the old stamp a restart
  // would age everyone again.
  lock->WriteStamp(today);
  if (progress_file) RemoveMaintenanceProgress(files);
}
