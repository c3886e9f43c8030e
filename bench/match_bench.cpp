// The match run over a full date book: 32767 members, 100 questions of ten
// choices, three answer and five preference letters a question (a 26 MB
// answers file), random answers and preferences with some MUST MATCH
// marks. The door's figure is a remote caller's: from the Enter at the
// threshold prompt to the first listed match arriving on his line. The
// limits, in the same rounds: a plain loop over the mapped files that
// applies the same rules and sorts the same way, and one read of the
// answers file.
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/limits.h"
#include "bench/random_book.h"
#include "door/core/terminal.h"
#include "door/datebook/entry_points.h"
#include "door/matching/entry_points.h"
#include "door/matching/sorting.h"
#include "platform/line.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

constexpr int kMembers = 32767;
constexpr int kQuestions = 100;
constexpr int kChoices = 10;
constexpr int kAnswers = 3;
constexpr int kPreferences = 5;
constexpr int kRounds = 9;

constexpr RandomBook kBook{kQuestions, kChoices, kAnswers, kPreferences};

long PeakKiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main() {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.max_users = kMembers;
  c.max_answers = kAnswers;
  c.max_preferences = kPreferences;
  c.profile_lines = 0;
  h.Install(c, kBook.Questionnaire());

  std::mt19937 rng(1992);
  std::string users, answers;
  for (int r = 1; r <= kMembers; ++r) {
    const std::string name = r == 1 ? "Ann Lee" : "Member " + std::to_string(r);
    int status = kNewMemberStatus;
    if (r % 50 == 0) status = kAllowedToEnter;  // hidden
    UserRecord u = UserRecord::Make(name, status);
    if (r % 97 == 0) u.user_name = UserRecord::DeletedName();
    users += u.Encode();
    // The caller cares about a third of the questions and marks none, so
    // that most members are listed and the sort has a long list.
    answers += r == 1 ? kBook.Record(rng, 0) : kBook.Record(rng, 0.03);
  }
  h.WriteFile(kUsersFileName, users);
  h.WriteFile(kAnswersFileName, answers);

  // The door on real files and clock, its caller on a socket pair that a
  // thread reads, noting when the first listed match arrives.
  platform::RealClock clock;
  platform::RealFiles files(h.dir());
  platform::Console console;
  Session s(console, clock, files);
  s.SetConfiguration(ReadConfiguration(files));
  s.caller.first_name = "Ann";
  s.caller.last_name = "Lee";
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 1;
  s.line.device = platform::MakeFdLine(sv[1]);
  s.line.port_open = true;
  OpenDateBook(BookOf(s), s.entry, s.matches);
  FindUser(BookOf(s), s.entry, MemberName(s.caller));

  std::atomic<bool> stop{false};
  std::atomic<int> round_seen{-1};
  std::atomic<double> first_match_at{0};
  std::atomic<int> round_now{0};
  std::thread caller([&] {
    std::string seen;
    int seen_round = -1;
    char buf[65536];
    while (!stop) {
      const ssize_t n = recv(sv[0], buf, sizeof buf, 0);
      if (n <= 0) break;
      const int r = round_now;
      if (r != seen_round) {
        seen.clear();
        seen_round = r;
      }
      seen.append(buf, static_cast<size_t>(n));
      if (round_seen != r && seen.find("    1. ") != std::string::npos) {
        first_match_at = limits::NowMs();
        round_seen = r;
      }
      if (seen.size() > (1 << 20)) seen.erase(0, seen.size() - 64);
    }
  });

  long extra_kib = -1;
  std::vector<double> door_cpu, door_wall;
  auto door = [&] {
    const long before = PeakKiB();
    const int r = ++round_now;
    s.matches.Invalidate();
    s.display.show_unanswered = false;
    s.matches.detail_mode = false;
    // The Enter at the threshold prompt, then Q at the browser's prompt.
    s.term.type_ahead = "\rQ\r";
    const double t0 = limits::NowMs();
    timespec c0{}, c1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    RunMatches(SessionMatchmaking(s).parts());
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    const double ran = limits::NowMs() - t0;
    door_cpu.push_back((c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6);
    door_wall.push_back(ran);
    while (round_seen != r) std::this_thread::yield();
    if (extra_kib < 0) extra_kib = PeakKiB() - before;
    return first_match_at - t0;
  };
  const std::string own = "Ann Lee";
  size_t plain_count = 0;
  auto plain = [&] {
    const double t0 = limits::NowMs();
    plain_count =
        limits::PlainMatchList(h.dir(), kQuestions, kAnswers, kPreferences, own, kMembers).size();
    return limits::NowMs() - t0;
  };
  auto read_once = [&] {
    const double t0 = limits::NowMs();
    limits::ReadWhole(h.dir() + "/" + kAnswersFileName);
    return limits::NowMs() - t0;
  };
  const std::vector<double> t = limits::SideBySide(kRounds, door, plain, read_once);
  stop = true;
  shutdown(sv[0], SHUT_RDWR);
  caller.join();

  // The door's list must be the plain loop's, entry for entry.
  const auto expected =
      limits::PlainMatchList(h.dir(), kQuestions, kAnswers, kPreferences, own, kMembers);
  bool same = static_cast<int>(expected.size()) == s.matches.match_count;
  for (size_t i = 0; same && i < expected.size(); ++i) {
    same = expected[i].record == s.matches.match_record[i + 1] &&
           expected[i].match_to_you == s.matches.match_to_you[i + 1] &&
           expected[i].you_to_them == s.matches.you_to_them[i + 1];
  }

  // Where the door's time goes: the whole list built and the sort alone on
  // a copy of the unsorted list.
  double build = 0, sort = 0;
  {
    std::vector<double> b, so;
    for (int i = 0; i < kRounds; ++i) {
      s.matches.Invalidate();
      const double t0 = limits::NowMs();
      BuildMatchList(SessionMatchmaking(s).parts());
      b.push_back(limits::NowMs() - t0);
      auto& m = s.matches;
      std::vector<int16_t> rec(m.match_record);
      std::vector<float> to_you(m.match_to_you), to_them(m.you_to_them);
      std::mt19937 x(7), y(7), z(7);
      std::shuffle(rec.begin() + 1, rec.begin() + m.match_count + 1, x);
      std::shuffle(to_you.begin() + 1, to_you.begin() + m.match_count + 1, y);
      std::shuffle(to_them.begin() + 1, to_them.begin() + m.match_count + 1, z);
      const double t1 = limits::NowMs();
      SortMatchesPacked({rec, to_you, to_them, m.match_count});
      so.push_back(limits::NowMs() - t1);
    }
    build = limits::Median(b);
    sort = limits::Median(so);
  }

  std::printf(
      "date book: %d members, %d questions, answers file %.1f MB; %d listed (plain loop %zu), same "
      "list: %s\n",
      s.book.slot_count, kQuestions, answers.size() / 1e6, s.matches.match_count, plain_count,
      same ? "yes" : "NO");
  std::printf("RunMatches itself: %.2f ms of wall time, %.2f ms of processor time\n",
              limits::Median(door_wall), limits::Median(door_cpu));
  std::printf("BuildMatchList alone %.2f ms, of which the sort of a shuffled list about %.2f ms\n",
              build, sort);
  limits::Ratio("match run, Enter to first listed match", t[0], "plain loop over mapped files",
                t[1], 1.3);
  limits::Ratio("match run, Enter to first listed match", t[0], "one read of qpanswer.qp", t[2],
                4.0);
  std::printf("memory added by the first match run: %ld KiB (files read: %zu KiB; goal: no more)\n",
              extra_kib, (users.size() + answers.size()) / 1024);
  return same ? 0 : 1;
}
