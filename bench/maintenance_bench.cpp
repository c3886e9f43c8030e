// Daily maintenance and profile compaction over a full date book, as the
// sysop runs them: qpdoor /M as a process of its own. 32767 members (grow
// mode), 1092 of them past inactive_days, 31500 profile records (9000
// three-line profiles and 1500 freed runs). The limits, in the same
// rounds: reading and rewriting the three files in 64 KiB blocks with an
// fsync each, and the same for qpprof.qp alone.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/limits.h"
#include "door/datebook/maintenance.h"
#include "platform/clock.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

constexpr int kMembers = 32767;
constexpr int kWithProfile = 9000;
constexpr int kFreedRuns = 1500;
constexpr int kRounds = 7;

struct BookFiles {
  std::string users, answers, profiles;
};

BookFiles MakeDateBook(int answer_length) {
  BookFiles b;
  int next = 1;
  for (int r = 1; r <= kMembers; ++r) {
    UserRecord u = UserRecord::Make("Member " + std::to_string(r), kNewMemberStatus + r % 30);
    if (r <= kWithProfile) {
      if (r <= kFreedRuns) {
        for (int k = 3; k >= 1; --k)
          b.profiles += ProfileRecord{'D', static_cast<uint8_t>(k), ""}.Encode();
        next += 3;
      }
      u.profile_start = static_cast<int16_t>(next);
      b.profiles += ProfileRecord{'B', 3, "first line of member " + std::to_string(r)}.Encode();
      b.profiles += ProfileRecord{'L', 2, "second line"}.Encode();
      b.profiles += ProfileRecord{'L', 1, "third line"}.Encode();
      next += 3;
    }
    b.users += u.Encode();
    b.answers += std::string(static_cast<size_t>(answer_length), 'A');
  }
  return b;
}

std::string DateDaysAgo(int days) {
  const time_t t = time(nullptr) - static_cast<time_t>(days) * 86400;
  tm local{};
  localtime_r(&t, &local);
  return platform::FormatDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

}  // namespace

// With --keep, the date book is left prepared for a maintenance run in the
// folder printed (for strace or perf), and nothing is timed.
int main(int argc, char** argv) {
  const bool keep = argc > 1 && std::string(argv[1]) == "--keep";
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.max_users = 0;
  c.profile_lines = 3;
  c.inactive_days = 30;
  h.Install(c);
  const BookFiles book = MakeDateBook(3 * (c.max_answers + c.max_preferences));
  const std::string today = DateDaysAgo(0), stamp = DateDaysAgo(2);
  if (DayNumber(today) - DayNumber(stamp) != 2) {
    std::printf("today's date gives no two-day step; run again tomorrow\n");
    return 1;
  }
  const std::string dir = h.dir();
  auto reset = [&](const std::string& day) {
    h.WriteFile(kUsersFileName, book.users);
    h.WriteFile(kAnswersFileName, book.answers);
    h.WriteFile(kProfileFileName, book.profiles);
    h.WriteFile(kDayStampName, day + "\r\n");
    unlink((dir + "/qpdoor.log").c_str());
    sync();
  };
  const std::vector<std::string> door = {QP_BUILD_DIR "/qpdoor", "/M"};
  if (keep) {
    const std::string kept = dir + ".kept";
    reset(stamp);
    std::system(("cp -r " + dir + " " + kept).c_str());
    std::printf("%s\n", kept.c_str());
    return 0;
  }
  auto maintenance = [&] {
    reset(stamp);
    return limits::RunProgram(dir, door);
  };
  auto compaction = [&] {
    reset(today);
    return limits::RunProgram(dir, door);
  };
  auto rewrite_all = [&] {
    const double t0 = limits::NowMs();
    limits::BlockRewrite(
        {dir + "/" + kUsersFileName, dir + "/" + kAnswersFileName, dir + "/" + kProfileFileName});
    return limits::NowMs() - t0;
  };
  auto rewrite_profiles = [&] {
    const double t0 = limits::NowMs();
    limits::BlockRewrite({dir + "/" + kProfileFileName});
    return limits::NowMs() - t0;
  };
  const std::vector<double> t =
      limits::SideBySide(kRounds, maintenance, rewrite_all, compaction, rewrite_profiles);

  // What the last run (compaction alone) and a maintenance run leave.
  reset(stamp);
  limits::RunProgram(dir, door);
  const std::string users = h.ReadFile(kUsersFileName);
  int deleted = 0;
  for (size_t at = 0; at + kUserRecordLength <= users.size(); at += kUserRecordLength) {
    deleted += users[at] == '\0' ? 1 : 0;
  }
  std::printf(
      "date book: %d members, %d deleted by the run, %zu profile records before, %zu after\n",
      kMembers, deleted, book.profiles.size() / kProfileRecordLength,
      h.ReadFile(kProfileFileName).size() / kProfileRecordLength);
  limits::Ratio("qpdoor /M, maintenance and compaction", t[0], "block read+rewrite, fsync, 3 files",
                t[1], 3.0);
  limits::Ratio("qpdoor /M, compaction alone", t[2], "block read+rewrite, fsync, qpprof.qp", t[3],
                3.0);
  return 0;
}
