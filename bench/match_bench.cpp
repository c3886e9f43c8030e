// The match run over a full date book: 32767 members, 50 questions, three
// answer and five preference letters a question, random answers and
// preferences with some MUST MATCH marks. Times BuildMatchList (scan, both
// scoring directions, sort) against plain sequential reads of the answers
// file, and the literal sort against the packed one on the same list.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "door/datebook/datebook.h"
#include "shared/records.h"
#include "door/matching/matching.h"
#include "door/matching/sorting.h"
#include "tests/support/harness.h"

namespace {

constexpr int kMembers = 32767;
constexpr int kQuestions = 50;
constexpr int kChoices = 6;
constexpr int kAnswers = 3;
constexpr int kPreferences = 5;
constexpr int kRounds = 5;

std::string Questionnaire() {
  std::string src;
  for (int q = 1; q <= kQuestions; ++q) {
    src += "? Question " + std::to_string(q) + "\r\n3\r\n";
    for (int c = 1; c <= kChoices; ++c) src += "Choice " + std::to_string(c) + "\r\n";
  }
  return src;
}

// Up to `width` distinct letters of the first kChoices, packed from the
// left; `blank_chance` of leaving the slot empty.
std::string Slot(std::mt19937& rng, int width, double blank_chance, double must_chance) {
  std::string slot(width, ' ');
  std::uniform_real_distribution<double> u(0, 1);
  if (u(rng) < blank_chance) return slot;
  const int n = 1 + static_cast<int>(rng() % width);
  std::string letters = "ABCDEF";
  std::shuffle(letters.begin(), letters.end(), rng);
  for (int i = 0; i < n; ++i) slot[i] = letters[i];
  if (u(rng) < must_chance) slot[0] = static_cast<char>(slot[0] + 128);
  return slot;
}

std::string Record(std::mt19937& rng) {
  std::string r;
  for (int q = 0; q < kQuestions; ++q) r += Slot(rng, kAnswers, 0.1, 0);
  for (int q = 0; q < kQuestions; ++q) r += Slot(rng, kPreferences, 0.5, 0.03);
  return r;
}

double Millis(const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  qptest::Harness h;
  Configuration c = qptest::SmallConfig();
  c.max_users = kMembers;
  c.max_answers = kAnswers;
  c.max_preferences = kPreferences;
  c.profile_lines = 0;
  h.Install(c, Questionnaire());

  std::mt19937 rng(1992);
  std::string users, answers;
  for (int r = 1; r <= kMembers; ++r) {
    const std::string name = r == 1 ? "Ann Lee" : "Member " + std::to_string(r);
    users += UserRecord::Make(name, r % 50 == 0 ? kAllowedToEnter : kNewMemberStatus).Encode();
    answers += Record(rng);
  }
  h.WriteFile(kUsersFileName, users);
  h.WriteFile(kAnswersFileName, answers);

  Session& s = h.NewSession();
  s.config = ReadConfiguration(h.files());
  s.options.local_mode = true;
  s.caller.caller_first_name = "Ann";
  s.caller.caller_last_name = "Lee";
  OpenDateBook(s);
  FindUser(s, 0);

  const double read_records = Millis([&] {
    for (int r = 1; r <= s.entry.slot_count; ++r) ReadAnswerRecord(s, r);
  });
  const double read_blocks = Millis([&] {
    const uint64_t size = s.entry.answers->Size();
    for (uint64_t at = 0; at < size; at += 65536) s.entry.answers->ReadAt(at, 65536);
  });
  const double run = Millis([&] {
    s.matches.match_count = -1;
    BuildMatchList(s);
  });

  auto& m = s.matches;
  const int n = m.match_count;
  // Both sorts on the same shuffled copy of the list; they must agree.
  int passes = 0;
  std::vector<int16_t> order[2];
  auto sort_time = [&](bool packed) {
    return Millis([&] {
      std::vector<int16_t> rec(m.match_record);
      std::vector<float> to_you(m.match_to_you), to_them(m.you_to_them);
      std::mt19937 a(7), b(7), c(7);
      std::shuffle(rec.begin() + 1, rec.begin() + n + 1, a);
      std::shuffle(to_you.begin() + 1, to_you.begin() + n + 1, b);
      std::shuffle(to_them.begin() + 1, to_them.begin() + n + 1, c);
      MatchLists l{rec, to_you, to_them, n};
      passes = packed ? SortMatchesPacked(l) : SortMatchesPlain(l);
      order[packed] = rec;
    });
  };
  const double plain_sort = sort_time(false), packed_sort = sort_time(true);

  std::printf("date book: %d members, %d questions, record %d bytes; %d listed\n", s.entry.slot_count,
              kQuestions, s.entry.answer_length, n);
  std::printf("plain read of qpanswer.qp, record by record: %8.2f ms\n", read_records);
  std::printf("plain read of qpanswer.qp, 64 KiB blocks:    %8.2f ms\n", read_blocks);
  std::printf("BuildMatchList (scan, score, sort):          %8.2f ms  = %.2f x record read, %.2f x block read (goal: within 3 x)\n",
              run, run / read_records, run / read_blocks);
  std::printf("sort of %d entries, %d passes: literal %.2f ms, packed %.2f ms, same order: %s\n", n, passes,
              plain_sort, packed_sort, order[0] == order[1] ? "yes" : "NO");
  return 0;
}
