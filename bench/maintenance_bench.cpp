// Daily maintenance and profile compaction over a full date book: 32767
// members (grow mode, so the profile file may hold 3-line profiles for
// 9000 of them and 1500 freed runs within its 32767 records).
#include <chrono>
#include <cstdio>
#include <string>

#include "door/datebook/datebook.h"
#include "door/datebook/maintenance.h"
#include "door/datebook/maintenance_lock.h"
#include "tests/support/harness.h"

namespace {

constexpr int kMembers = 32767;
constexpr int kWithProfile = 9000;
constexpr int kFreedRuns = 1500;

void MakeDateBook(qptest::Harness& h, int answer_length) {
  std::string users, answers, profiles;
  int next = 1;
  for (int r = 1; r <= kMembers; ++r) {
    UserRecord u = UserRecord::Make("Member " + std::to_string(r), kNewMemberStatus + r % 30);
    if (r <= kWithProfile) {
      if (r <= kFreedRuns) {
        for (int k = 3; k >= 1; --k) profiles += ProfileRecord{'D', static_cast<uint8_t>(k), ""}.Encode();
        next += 3;
      }
      u.profile_start = static_cast<int16_t>(next);
      profiles += ProfileRecord{'B', 3, "first line of member " + std::to_string(r)}.Encode();
      profiles += ProfileRecord{'L', 2, "second line"}.Encode();
      profiles += ProfileRecord{'L', 1, "third line"}.Encode();
      next += 3;
    }
    users += u.Encode();
    answers += std::string(static_cast<size_t>(answer_length), 'A');
  }
  h.WriteFile(kUsersFileName, users);
  h.WriteFile(kAnswersFileName, answers);
  h.WriteFile(kProfileFileName, profiles);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.max_users = 0;
  c.profile_lines = 3;
  c.inactive_days = 30;
  h.Install(c);
  Session& s = h.NewSession();
  s.config = ReadConfiguration(h.files());
  s.options.local_mode = true;
  MakeDateBook(h, s.config.question_count * (s.config.max_answers + s.config.max_preferences));
  OpenDateBook(s);

  MaintenanceLock lock(s);
  auto t0 = std::chrono::steady_clock::now();
  // Two days: the members at 29 days pass 30 and are deleted.
  DailyMaintenance(s, "01-29-1992", "01-31-1992");
  const double aging = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  CompactProfiles(s);
  const double compaction = Seconds(t0);

  int deleted = 0;
  ScanUsers(s, 1, s.entry.slot_count, [&](int, const UserRecord& u) {
    deleted += u.IsDeleted() ? 1 : 0;
    return true;
  });
  std::printf("aging %d members (%d deleted): %.3f s\n", kMembers, deleted, aging);
  std::printf("compacting %d profile records: %.3f s, %d records kept\n", (kWithProfile + kFreedRuns) * 3,
              compaction, ProfileRecordCount(s));
  return 0;
}
