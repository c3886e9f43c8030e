// The match list as a whole against the procedure read literally: every
// record read one by one, ScoreDirection both ways, the plain exchange
// sort. Random date books over several blocks of the match run's reads,
// with damaged bytes, ties, hidden, locked-out and deleted members, the
// caller's own name twice, a first never-used slot and a short answers file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "door/datebook/entry_points.h"
#include "door/matching/entry_points.h"
#include "door/matching/scoring.h"
#include "door/matching/sorting.h"
#include "shared/records.h"
#include "tests/support/harness.h"

namespace {

struct Literal {
  std::vector<int16_t> record{0};
  std::vector<float> to_you{0}, to_them{0};
  int dots = 0;  // one after each record read whose number + 1 is a multiple of 10
};

Literal LiteralList(Session& s) {
  Literal l;
  const Configuration& c = s.config;
  const SlotLayout layout{c.question_count, c.max_answers, c.max_preferences};
  const std::string own = StoredName(MemberName(s.caller));
  const std::string caller = s.entry.answer_record;
  const size_t split = static_cast<size_t>(c.question_count * c.max_answers);
  for (int r = 1; r <= s.book.slot_count; ++r) {
    const UserRecord u = ReadUser(BookOf(s), r);
    const std::string name = u.TrimmedName();
    l.dots += (r + 1) % 10 == 0 ? 1 : 0;
    if (name.empty()) break;
    if (name == kDeletedMark || name == own || !(u.user_status & kAllowedToEnter) ||
        !(u.user_status & kQuestionnaireActive))
      continue;
    const std::string rec = ReadAnswerRecord(BookOf(s), r);
    const auto to_you = ScoreDirection(caller.substr(split), rec.substr(0, split), layout);
    if (!to_you) continue;
    l.record.push_back(static_cast<int16_t>(r));
    l.to_you.push_back(*to_you);
    l.to_them.push_back(
        ScoreDirection(rec.substr(split), caller.substr(0, split), layout).value_or(-1.0f));
  }
  SortMatchesPlain({l.record, l.to_you, l.to_them, static_cast<int>(l.record.size()) - 1});
  return l;
}

TEST(MatchList, SameAsTheLiteralProcedureOnRandomDateBooks) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 12; ++round) {
    qptest::Harness h;
    Configuration c = qptest::SmallConfig();
    const int members = round < 4 ? 40 : 3000 + static_cast<int>(rng() % 3000);
    c.max_users = members + static_cast<int>(rng() % 50);
    c.max_answers = 1 + static_cast<int>(rng() % 3);
    c.max_preferences = 1 + static_cast<int>(rng() % 5);
    c.profile_lines = 0;
    // Thirty questions: the larger date books span several blocks of reads.
    std::string source;
    for (int q = 1; q <= 30; ++q)
      source += "? Question " + std::to_string(q) + "\r\n3\r\nOne\r\nTwo\r\nThree\r\n";
    h.Install(c, source);
    Session& s = h.NewSession();
    s.SetConfiguration(ReadConfiguration(h.files()));
    s.options.local_mode = true;
    s.caller.first_name = "Ann";
    s.caller.last_name = "Lee";
    const int length = s.config.question_count * (c.max_answers + c.max_preferences);
    // Few letters, so that scores tie often; now and then a damaged byte,
    // and in some rounds a damaged caller.
    const bool damaged_caller = round % 3 == 2;
    auto byte = [&](bool damaged) {
      const std::string letters = "AB C  ";
      const std::string odd = std::string("\xC1\xC2\xA0@Z[", 6) + std::string(1, '\0');
      if (damaged && rng() % 20 == 0) return odd[rng() % odd.size()];
      return letters[rng() % letters.size()];
    };
    std::string users, answers;
    for (int r = 1; r <= members; ++r) {
      std::string name = r == 1 || r == members / 2 ? "Ann Lee" : "Member " + std::to_string(r);
      int status = kNewMemberStatus;
      if (rng() % 15 == 0) status = kAllowedToEnter;
      if (rng() % 15 == 0) status = kQuestionnaireActive;
      UserRecord u = UserRecord::Make(name, status);
      if (rng() % 20 == 0) u.user_name = UserRecord::DeletedName();
      users += u.Encode();
      std::string a;
      for (int i = 0; i < length; ++i) a += byte(r != 1 || damaged_caller);
      // MUST MATCH marks on the first bytes of some preference slots.
      const int from = s.config.question_count * c.max_answers;
      for (int at = from; at < length; at += c.max_preferences) {
        if (rng() % 6 == 0)
          a[static_cast<size_t>(at)] = static_cast<char>(a[static_cast<size_t>(at)] + 128);
      }
      answers += a;
    }
    // Sometimes the used part ends before the last member, and the answers
    // file ends before the users file.
    if (round % 2 == 1)
      users.replace(static_cast<size_t>(members - 7) * kUserRecordLength, kUserRecordLength,
                    UserRecord::Never().Encode());
    answers.resize(answers.size() - static_cast<size_t>(length) * 5 -
                   static_cast<size_t>(round % 3));
    // And sometimes the users file ends in the middle of a record, one
    // whose next record would be followed by a dot.
    if (round % 4 == 2) {
      int k = members;
      while ((k + 2) % 10 != 0) --k;
      users.resize(static_cast<size_t>(k - 1) * kUserRecordLength + 28);
    }
    h.WriteFile(kUsersFileName, users);
    h.WriteFile(kAnswersFileName, answers);
    OpenDateBook(BookOf(s), s.entry, s.matches);
    ASSERT_TRUE(FindUser(BookOf(s), s.entry, MemberName(s.caller)));

    const Literal want = LiteralList(s);
    const std::string prompt = "One moment please, Qupido is working...";
    const size_t shown = h.LocalTranscript().size();
    BuildMatchList(SessionMatchmaking(s).parts());
    const std::string out = h.LocalTranscript().substr(shown);
    ASSERT_EQ(out.substr(0, prompt.size() + static_cast<size_t>(want.dots) + 1),
              prompt + std::string(static_cast<size_t>(want.dots), '.') + "\n")
        << "round " << round;
    const int n = s.matches.match_count;
    ASSERT_EQ(n + 1, static_cast<int>(want.record.size())) << "round " << round;
    for (int i = 1; i <= n; ++i) {
      ASSERT_EQ(s.matches.match_record[i], want.record[i]) << "round " << round << ", entry " << i;
      ASSERT_EQ(s.matches.match_to_you[i], want.to_you[i]);
      ASSERT_EQ(s.matches.you_to_them[i], want.to_them[i]);
    }
  }
}

}  // namespace
