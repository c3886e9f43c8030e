// The match run with the network: a full local date book (32767 members,
// 50 questions, three answer and five preference letters a question) and
// 200,000 members of other boards in seven stores as qpnet import leaves
// them, against the same run with no network configured. Goal: under
// 300 ms with the remote members.
//
//   net_match_bench [BOARDS]   the remote members on BOARDS stores instead
//                              of seven (199: a leaf of a 200-board network,
//                              where opening the stores weighs on the first
//                              run of a session)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/random_book.h"
#include "door/datebook/entry_points.h"
#include "door/matching/entry_points.h"
#include "shared/net/net_config.h"
#include "shared/net/store.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

constexpr int kMembers = 32767;
constexpr int kRemote = 200000;
int kBoards = 7;  // net_match_bench BOARDS
constexpr int kQuestions = 50;
constexpr int kChoices = 6;
constexpr int kAnswers = 3;
constexpr int kPreferences = 5;
constexpr int kRounds = 5;

// One shape serves the questionnaire, the local answers and the stores, so every record has the
// same layout: 50 questions of 3 + 5 letters, 400 bytes a member.
constexpr RandomBook kBook{kQuestions, kChoices, kAnswers, kPreferences};

// Returns the shortest of kRounds runs, not a median: other load on the machine can only lengthen
// a run. The huge start value gives way to the first run's time.
double Millis(const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// One board's store, written in the layouts qpnet import writes.
void WriteStore(qptest::Harness& h, const NetAddress& origin, int members, std::mt19937& rng) {
  StoreHeader hd;
  hd.origin = origin;
  hd.name = "Board " + std::to_string(origin.node);
  hd.network = "Bench Net";
  hd.sequence = 1;
  hd.digest = std::string(kDigestLength, '\0');
  // These counts describe the records appended below and must change together with them.
  hd.question_count = kQuestions;
  hd.max_answers = kAnswers;
  hd.max_preferences = kPreferences;
  hd.profile_lines = 0;
  hd.members = members;
  std::string users, answers, extras;
  // Record r of each of the three strings belongs to the same member, so every pass appends one to
  // each.
  for (int r = 1; r <= members; ++r) {
    users += UserRecord::Make("Remote " + std::to_string(r), kNewMemberStatus).Encode();
    answers += kBook.Record(rng, 0.03);
    extras += MemberExtra{}.Encode();
  }
  const std::string folder = GenerationFolder(origin, 1);
  std::filesystem::create_directories(h.dir() + "/" + folder);
  h.WriteFile(folder + "/" + kStoreHeaderName, hd.Format());
  h.WriteFile(folder + "/" + kUsersFileName, users);
  h.WriteFile(folder + "/" + kAnswersFileName, answers);
  h.WriteFile(folder + "/" + kStoreMembersName, extras);
  h.WriteFile(folder + "/" + kProfileFileName, "");
  // The pointer lies in the store's own folder, beside the generation; g1 must agree with the
  // generation number given to GenerationFolder above.
  h.WriteFile(StoreFolder(origin) + "/" + kStorePointerName, "g1\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kBoards = std::atoi(argv[1]);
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
    users += UserRecord::Make(name, r % 50 == 0 ? kAllowedToEnter : kNewMemberStatus).Encode();
    answers += kBook.Record(rng, 0.03);
  }
  h.WriteFile(kUsersFileName, users);
  h.WriteFile(kAnswersFileName, answers);
  std::string keys;
  for (int b = 0; b < kBoards; ++b) {
    const NetAddress origin{21, 2, 100 + b, 0};
    WriteStore(h, origin, kRemote / kBoards + (b < kRemote % kBoards ? 1 : 0), rng);
    keys += origin.Text() + " " + std::string(64, 'a') + "\n";
  }
  h.WriteFile(kNetKeysName, keys);

  Session& s = h.NewSession();
  s.SetConfiguration(ReadConfiguration(h.files()));
  s.options.local_mode = true;
  s.caller.first_name = "Ann";
  s.caller.last_name = "Lee";
  OpenDateBook(BookOf(s), s.entry, s.matches);
  FindUser(BookOf(s), s.entry, MemberName(s.caller));

  const double local = Millis([&] {
    s.matches.Invalidate();
    BuildMatchList(SessionMatchmaking(s).parts());
  });
  const int local_listed = s.matches.match_count;
  h.WriteFile(kNetConfigName, "network Bench Net\naddress 21:2/1\nname Bench\n");
  // The first run of a session, when nothing of the stores is in the
  // process yet (the files are in the page cache).
  const auto t0 = std::chrono::steady_clock::now();
  s.matches.Invalidate();
  BuildMatchList(SessionMatchmaking(s).parts());
  const double first =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const double network = Millis([&] {
    s.matches.Invalidate();
    BuildMatchList(SessionMatchmaking(s).parts());
  });
  const int listed = s.matches.match_count;

  std::printf("local date book: %d members, %d questions; %d remote members on %d boards\n",
              kMembers, kQuestions, kRemote, kBoards);
  std::printf("BuildMatchList, no network:            %8.2f ms  (%d listed)\n", local,
              local_listed);
  std::printf(
      "BuildMatchList, with the remote stores: %8.2f ms  (%d listed; goal: under 300 ms), first "
      "run %.2f ms\n",
      network, listed, first);
  return 0;
}
