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

using dbtest::kMaintenanceFiles;
using dbtest::PrepareMaintenanceBook;

void Start(Book& b, platform::Files* files, int option = 0) {
  b.h.clock().SetDate(1, 31, 1992);
  Session& s = b.Open(files);
  s.options.maintenance_option = option;
  try {
    CheckDay(s);
  } catch (const SessionEnd&) {
  }
  CloseDateBook(s.book);
}

// Runs the start on a PowerCutFiles cut at every change in turn (and once
// after the last, with nothing more synced), restores what the disk kept,
// starts again and compares with a start that was never cut.
void EveryChange(Book& b, int option, const std::string& spare) {
  const auto before = b.Snapshot(kMaintenanceFiles);
  auto reset = [&] {
    b.Restore(before, kMaintenanceFiles);
    b.h.files().Remove(kSpareProfileName, true);
    if (!spare.empty()) b.h.WriteFile(kSpareProfileName, spare);
  };
  reset();
  Start(b, nullptr, option);
  const auto expected = b.Snapshot(kMaintenanceFiles);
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
    ASSERT_EQ(b.Snapshot(kMaintenanceFiles), expected)
        << "power cut at change " << n << (through ? " (after the last)" : "")
        << (spare.empty() ? "" : ", with a spare");
  }
  EXPECT_GT(n, 8);
}

TEST(PowerCut, AtEveryChangeOfAMaintenance) {
  for (const std::string& spare : {std::string(), std::string(7 * 82 + 5, '\0')}) {
    Book b;
    PrepareMaintenanceBook(b);
    EveryChange(b, 0, spare);
  }
}

TEST(PowerCut, AtEveryChangeOfACompaction) {
  for (const std::string& spare : {std::string(), std::string(7 * 82 + 5, '\0')}) {
    Book b;
    PrepareMaintenanceBook(b);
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
