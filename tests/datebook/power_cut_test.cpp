// A power cut at any change of a maintenance, a compaction or a setup's
// write of the configuration and the questionnaire: what the disk kept is
// only what was synced, and the next start recovers a book in which every
// member's profile and answers are his own.
#include "tests/support/power_cut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/core/session_end.h"
#include "door/datebook/maintenance.h"
#include "shared/questionnaire.h"
#include "tests/datebook/fixture.h"

namespace {

using dbtest::Book;
using dbtest::Line;
using dbtest::Member;

const std::vector<std::string> kFiles = {kUsersFileName, kAnswersFileName, kProfileFileName,
                                         kDayStampName,  "maint.qp",       "qpprof.new",
                                         "qpprof.jnl"};

// Profiles that move, members the aging deletes (Bob) and ages, answers
// for each.
void Prepare(Book& b) {
  b.SetUsers(
      {Member("Ann Lee", kNewMemberStatus + 1, 4), Member("Bob Ray", kNewMemberStatus + 28, 1),
       Member("Cy Young", kQuestionnaireActive + 40, 7), Member("Di Ng", kNewMemberStatus + 9, 8),
       dbtest::Deleted(), Member("Eve Ko", kNewMemberStatus + 3)});
  for (int r = 1; r <= 6; ++r) b.SetAnswers(r, std::string(18, static_cast<char>('A' + r)));
  b.SetProfiles({Line('B', 2, "bob1"), Line('L', 1, "bob2"), Line('D', 1), Line('B', 1, "ann1"),
                 Line('D', 2), Line('D', 1), Line('B', 1, "cy1"), Line('B', 3, "di1"),
                 Line('L', 2, "di2"), Line('L', 1, "di3")});
  b.h.WriteFile(kDayStampName, "01-26-1992\r\n");  // 5 days: Bob goes
}

void Start(Book& b, platform::Files* files, int option = 0) {
  b.h.clock().SetDate(1, 31, 1992);
  Session& s = b.Open(files);
  s.options.maintenance_option = option;
  try {
    CheckDay(s);
  } catch (const SessionEnd&) {
  }
  CloseDateBook(s);
}

// Runs the start on a PowerCutFiles cut at every change in turn (and once
// after the last, with nothing more synced), restores what the disk kept,
// starts again and compares with a start that was never cut.
void EveryChange(Book& b, int option, const std::string& spare) {
  const auto before = b.Snapshot(kFiles);
  auto reset = [&] {
    b.Restore(before, kFiles);
    b.h.files().Remove(kSpareProfileName, true);
    if (!spare.empty()) b.h.WriteFile(kSpareProfileName, spare);
  };
  reset();
  Start(b, nullptr, option);
  const auto expected = b.Snapshot(kFiles);
  long n = 1;
  for (bool through = false; !through; ++n) {
    reset();
    qptest::PowerCutFiles power(b.h.files(), b.h.dir());
    power.CutAtChange(n);
    try {
      Start(b, &power, option);
    } catch (const platform::DoorError&) {
    }
    through = !power.cut();
    power.Restore();
    Start(b, nullptr, option);
    ASSERT_EQ(b.Snapshot(kFiles), expected)
        << "power cut at change " << n << (through ? " (after the last)" : "")
        << (spare.empty() ? "" : ", with a spare");
  }
  EXPECT_GT(n, 8);
}

TEST(PowerCut, AtEveryChangeOfAMaintenance) {
  for (const std::string& spare : {std::string(), std::string(7 * 82 + 5, '\0')}) {
    Book b;
    Prepare(b);
    EveryChange(b, 0, spare);
  }
}

TEST(PowerCut, AtEveryChangeOfACompaction) {
  for (const std::string& spare : {std::string(), std::string(7 * 82 + 5, '\0')}) {
    Book b;
    Prepare(b);
    b.h.WriteFile(kDayStampName, "01-31-1992\r\n");  // today: the compaction alone
    EveryChange(b, 1, spare);
  }
}

// qpsetup writing qpdoor.qp and qpquest.qp over the ones a running board
// has: cut anywhere, the board finds the old file or the new one, whole.
TEST(PowerCut, AtEveryChangeOfASetupsWrite) {
  Book b;
  const Configuration old_config = b.config;
  Configuration new_config = old_config;
  new_config.inactive_days = old_config.inactive_days + 7;
  const std::string old_quest = b.h.ReadFile(kQuestionnaireFileName);
  const std::string source = "Q: Favourite colour?\r\nRed\r\nBlue\r\n";
  for (long n = 1;; ++n) {
    WriteConfiguration(b.h.files(), old_config);
    b.h.WriteFile(kQuestionnaireFileName, old_quest);
    qptest::PowerCutFiles power(b.h.files(), b.h.dir());
    power.CutAtChange(n);
    std::string new_quest;
    try {
      WriteConfiguration(power, new_config);
      LoadQuestionnaire(power, source);
    } catch (const platform::DoorError&) {
    }
    const bool through = !power.cut();
    power.Restore();
    const Configuration now = ReadConfiguration(b.h.files());
    EXPECT_TRUE(now.inactive_days == old_config.inactive_days ||
                now.inactive_days == new_config.inactive_days)
        << n;
    const std::string quest = b.h.ReadFile(kQuestionnaireFileName);
    if (through) {
      EXPECT_EQ(now.inactive_days, new_config.inactive_days);
      EXPECT_NE(quest, old_quest);
      break;
    }
    if (quest != old_quest) {
      EXPECT_EQ(quest.size() % kQuestionRecordLength, 0u) << n;
      EXPECT_FALSE(quest.empty()) << n;
    }
  }
}

}  // namespace
