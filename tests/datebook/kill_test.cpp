// A maintenance killed at any write is finished by the next start: nobody
// is aged twice or missed, and no profile is lost.
#include <gtest/gtest.h>

#include "door/datebook/maintenance.h"
#include "door/datebook/maintenance_progress.h"
#include "tests/datebook/fixture.h"
#include "tests/support/faults.h"

namespace {

using dbtest::Book;
using dbtest::Line;
using dbtest::Member;

const std::vector<std::string> kFiles = {kUsersFileName, kAnswersFileName, kProfileFileName, kDayStampName,
                                         "maint.qp",     "qpprof.new",     "qpprof.jnl"};

void Prepare(Book& b) {
  b.SetUsers({Member("Ann Lee", kNewMemberStatus + 1, 4), Member("Bob Ray", kNewMemberStatus + 28, 1),
              Member("Cy Young", kQuestionnaireActive + 40, 7), Member("Di Ng", kNewMemberStatus + 9, 8),
              dbtest::Deleted(), Member("Eve Ko", kNewMemberStatus + 3)});
  for (int r = 1; r <= 6; ++r) b.SetAnswers(r, std::string(18, static_cast<char>('A' + r)));
  b.SetProfiles({Line('B', 2, "bob1"), Line('L', 1, "bob2"), Line('D', 1), Line('B', 1, "ann1"), Line('D', 2),
                 Line('D', 1), Line('B', 1, "cy1"), Line('B', 3, "di1"), Line('L', 2, "di2"), Line('L', 1, "di3")});
  b.h.WriteFile(kDayStampName, "01-26-1992\r\n");  // 5 days: Bob goes
}

// One start of the door on the given day of 1992, on files (the harness's
// when null).
void Start(Book& b, int month, int day, platform::Files* files = nullptr) {
  b.h.clock().SetDate(month, day, 1992);
  Session& s = b.Open(files);
  CheckDay(s);
  CloseDateBook(s);
}

TEST(Kill, EveryWriteOfTheMaintenance) {
  // The next start is on the same day, or a day later.
  for (int next_month : {1, 2}) {
    const int next_day = next_month == 1 ? 31 : 1;
    Book b;
    Prepare(b);
    const auto before = b.Snapshot(kFiles);
    Start(b, 1, 31);
    if (next_month == 2) Start(b, 2, 1);
    const auto expected = b.Snapshot(kFiles);
    ASSERT_TRUE(b.User(2).IsDeleted());

    long n = 1;
    for (;; ++n) {
      b.Restore(before, kFiles);
      qptest::FaultFiles faulty(b.h.files());
      faulty.KillAtChange(n);
      try {
        Start(b, 1, 31, &faulty);
      } catch (const platform::DoorError&) {
      }
      if (!faulty.killed()) break;  // the run got through: every write was tried
      Start(b, next_month, next_day);
      ASSERT_EQ(b.Snapshot(kFiles), expected) << "killed at change " << n << ", next start " << next_month << "-" << next_day;
    }
    EXPECT_GT(n, 20);
  }
}

// A pass killed half-way and finished by the next start is one maintenance
// with one heading in the log.
TEST(Kill, ResumedMaintenanceWritesNoSecondHeading) {
  int resumed = 0;
  for (long n = 1;; ++n) {
    Book b;
    Prepare(b);
    qptest::FaultFiles faulty(b.h.files());
    faulty.KillAtChange(n);
    try {
      Start(b, 1, 31, &faulty);
    } catch (const platform::DoorError&) {
    }
    if (!faulty.killed()) break;
    {
      // Killed before the pass began (its heading logged, its progress not
      // yet written): the next start runs a maintenance of its own.
      Session& s = b.Open();
      const bool resumable = ReadMaintenanceProgress(s).has_value();
      CloseDateBook(s);
      if (!resumable) continue;
    }
    ++resumed;
    Start(b, 1, 31);
    const std::string log = b.h.ReadFile("qpdoor.log");
    size_t headings = 0;
    for (size_t at = log.find("Daily Maintenance ran"); at != std::string::npos;
         at = log.find("Daily Maintenance ran", at + 1))
      ++headings;
    EXPECT_EQ(headings, 1u) << "killed at change " << n << ":\n" << log;
  }
  EXPECT_GT(resumed, 3);
}

}  // namespace
