// A maintenance killed at any write is finished by the next start: nobody
// is aged twice or missed, and no profile is lost.
#include <gtest/gtest.h>

#include "door/datebook/entry_points.h"
#include "door/datebook/maintenance.h"
#include "door/datebook/maintenance_progress.h"
#include "door/guards/exits.h"
#include "tests/datebook/fixture.h"
#include "tests/support/faults.h"

namespace {

using dbtest::Book;
using dbtest::Line;
using dbtest::Member;

using dbtest::kMaintenanceFiles;
using dbtest::PrepareMaintenanceBook;

// The spare a compaction writes into: none, or one left by an earlier
// compaction (of another size than any file here).
void SetSpare(Book& b, bool present) {
  b.h.files().Remove(kSpareProfileName, true);
  if (present) b.h.WriteFile(kSpareProfileName, std::string(7 * 82 + 5, '\0'));
}

// Whatever was cut short, a spare left behind is blank and never the live
// profile file under a second name.
void ExpectSpareBlankAndApart(Book& b, const std::string& when) {
  if (!b.h.FileExists(kSpareProfileName)) return;
  EXPECT_NE(b.h.files().IdentityOf(kSpareProfileName), b.h.files().IdentityOf(kProfileFileName))
      << when;
  EXPECT_EQ(b.h.ReadFile(kSpareProfileName).find_first_not_of('\0'), std::string::npos) << when;
}

// qpdoor /M on a day already maintained: the compaction alone.
void CompactOnly(Book& b, platform::Files* files) {
  Session& s = b.Open(files);
  s.options.maintenance_option = 1;
  try {
    CheckDay(s);
  } catch (const SessionEnd&) {
  }
  CloseDateBook(s.book);
}

// The log's "Deleting" lines, in order.
std::vector<std::string> DeletingLines(Book& b) {
  std::vector<std::string> lines;
  if (!b.h.FileExists("qpdoor.log")) return lines;
  const std::string log = b.h.ReadFile("qpdoor.log");
  for (size_t at = log.find("Deleting "); at != std::string::npos;
       at = log.find("Deleting ", at + 1))
    lines.push_back(log.substr(at, log.find('\r', at) - at));
  return lines;
}

// One start of the door on the given day of 1992, on files (the harness's
// when null).
// Records aged at once here: a small book has several blocks.
constexpr int kBlock = 500;

void Start(Book& b, int month, int day, platform::Files* files = nullptr) {
  b.h.clock().SetDate(month, day, 1992);
  Session& s = b.Open(files);
  s.book.aging_block = kBlock;
  CheckDay(s);
  CloseDateBook(s.book);
}

TEST(Kill, EveryWriteOfTheMaintenance) {
  // The next start is on the same day, or a day later; with no spare for
  // the compaction to write into, or with one.
  for (const bool spare : {false, true}) {
    for (int next_month : {1, 2}) {
      const int next_day = next_month == 1 ? 31 : 1;
      Book b;
      PrepareMaintenanceBook(b);
      SetSpare(b, spare);
      const auto before = b.Snapshot(kMaintenanceFiles);
      Start(b, 1, 31);
      if (next_month == 2) Start(b, 2, 1);
      const auto expected = b.Snapshot(kMaintenanceFiles);
      ASSERT_TRUE(b.User(2).IsDeleted());

      long n = 1;
      for (;; ++n) {
        b.Restore(before, kMaintenanceFiles);
        SetSpare(b, spare);
        qptest::FaultFiles faulty(b.h.files());
        faulty.KillAtChange(n);
        try {
          Start(b, 1, 31, &faulty);
        } catch (const platform::DoorError&) {
        }
        if (!faulty.killed()) break;  // the run got through: every write was tried
        Start(b, next_month, next_day);
        const std::string when = "killed at change " + std::to_string(n) + ", next start " +
                                 std::to_string(next_month) + "-" + std::to_string(next_day) +
                                 (spare ? ", with a spare" : "");
        ASSERT_EQ(b.Snapshot(kMaintenanceFiles), expected) << when;
        ExpectSpareBlankAndApart(b, when);
      }
      EXPECT_GT(n, 20);
    }
  }
}

// A pass killed half-way and finished by the next start is one maintenance
// with one heading in the log.
TEST(Kill, ResumedMaintenanceWritesNoSecondHeading) {
  int resumed = 0;
  for (long n = 1;; ++n) {
    Book b;
    PrepareMaintenanceBook(b);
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
      const bool resumable = ReadMaintenanceProgress(s.files).has_value();
      CloseDateBook(s.book);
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

namespace {

// Enough members for several aging blocks, with deletions, locked-out and
// hidden members, gaps and profiles near the start and around the block
// boundary.
constexpr int kMany = 2 * kBlock + 100;

void PrepareMany(Book& b) {
  std::vector<UserRecord> users;
  std::vector<ProfileRecord> profiles;
  for (int r = 1; r <= kMany; ++r) {
    const bool varied = r <= 60 || r >= 2 * kBlock;
    int status = kNewMemberStatus + (varied ? r % 31 : 5);
    if (varied && r % 17 == 0) status = kQuestionnaireActive + 40;  // locked out
    if (varied && r % 13 == 0) status = kAllowedToEnter + 29;       // hidden, goes
    int start = 0;
    if (varied && r % 3 == 0) {
      if (r % 9 == 0) profiles.push_back(Line('D', 1));
      start = static_cast<int>(profiles.size()) + 1;
      profiles.push_back(Line('B', 2, "first of " + std::to_string(r)));
      profiles.push_back(Line('L', 1, "second"));
    }
    const bool deleted = varied && r % 11 == 0;
    users.push_back(deleted ? dbtest::Deleted(status, start)
                            : Member("Member " + std::to_string(r), status, start));
  }
  b.SetUsers(users);
  for (int r = 1; r <= kMany; ++r)
    b.SetAnswers(r, std::string(18, static_cast<char>('A' + r % 26)));
  b.SetProfiles(profiles);
  b.h.WriteFile(kDayStampName, "01-29-1992\r\n");  // 2 days: those at 29 and 30 go
}

TEST(Kill, EveryWriteOfAMaintenanceOverSeveralBlocks) {
  for (const bool spare : {false, true}) {
    Book b(dbtest::Config(kMany + 10, 3));
    PrepareMany(b);
    SetSpare(b, spare);
    const auto before = b.Snapshot(kMaintenanceFiles);
    b.h.files().Remove("qpdoor.log", true);
    Start(b, 1, 31);
    const auto expected = b.Snapshot(kMaintenanceFiles);
    const auto expected_log = DeletingLines(b);
    ASSERT_GT(expected_log.size(), 10u);
    ASSERT_TRUE(b.User(29).IsDeleted());
    int deleted_later = 0;  // in the second block, by the run
    for (int r = 2 * kBlock + 1; r <= kMany; ++r)
      deleted_later += b.User(r).IsDeleted() && r % 11 != 0 ? 1 : 0;
    ASSERT_GT(deleted_later, 3);
    ASSERT_FALSE(b.User(28).IsDeleted());
    long n = 1;
    for (;; ++n) {
      // Killed at change n, then the run that resumes it killed at its m-th
      // change (m 0: not at all), then a start that gets through.
      bool got_through = false;
      for (long m : {0, 2, 5}) {
        b.Restore(before, kMaintenanceFiles);
        b.h.files().Remove("qpdoor.log", true);
        SetSpare(b, spare);
        qptest::FaultFiles faulty(b.h.files());
        faulty.KillAtChange(n);
        try {
          Start(b, 1, 31, &faulty);
        } catch (const platform::DoorError&) {
        }
        if (!faulty.killed()) {
          got_through = true;
          break;
        }
        if (m > 0) {
          qptest::FaultFiles again(b.h.files());
          again.KillAtChange(m);
          try {
            Start(b, 1, 31, &again);
          } catch (const platform::DoorError&) {
          }
        }
        Start(b, 1, 31);
        const std::string when = "killed at change " + std::to_string(n) + ", then at " +
                                 std::to_string(m) + (spare ? ", with a spare" : "");
        ASSERT_EQ(b.Snapshot(kMaintenanceFiles), expected) << when;
        // Each deleted member logged once, however the pass was cut short.
        ASSERT_EQ(DeletingLines(b), expected_log) << when;
        ExpectSpareBlankAndApart(b, when);
      }
      if (got_through) break;
    }
    EXPECT_GT(n, 10);
  }
}

}  // namespace

namespace {

// A slot the killed pass freed and another node gave to a new member before
// the restart: the restart must not take the new member for the old one,
// even when their statuses are the same.
TEST(Kill, ASlotGivenToANewMemberBeforeTheRestartIsLeftAlone) {
  for (long n = 1; n < 40; ++n) {
    Book b;
    b.SetUsers({Member("Ann Lee", kNewMemberStatus + 1), Member("Bob Ray", kNewMemberStatus),
                Member("Cy Young", kQuestionnaireActive + 3)});
    b.h.WriteFile(kDayStampName, "12-01-1991\r\n");  // two months: Ann and Bob go
    qptest::FaultFiles faulty(b.h.files());
    faulty.KillAtChange(n);
    try {
      Start(b, 1, 31, &faulty);
    } catch (const platform::DoorError&) {
    }
    ASSERT_TRUE(faulty.killed()) << "the pass got through before Bob's slot was freed";
    if (!b.User(2).IsDeleted()) continue;
    // Bob's slot is free; a caller on another node joins in it.
    Session& other = b.Open();
    WriteUser(BookOf(other), 2, Member("New Guy", kNewMemberStatus));
    CloseDateBook(other.book);
    Start(b, 1, 31);
    EXPECT_EQ(b.User(2).TrimmedName(), "New Guy");
    EXPECT_EQ(b.User(2).user_status, kNewMemberStatus);
    EXPECT_TRUE(b.User(1).IsDeleted());
    return;
  }
  FAIL() << "no kill point after Bob's slot was freed";
}

}  // namespace

namespace {

// A compaction that moves nobody's profile (already packed, a freed run at
// the end) commits by the rename alone: killed at any write, the next
// start leaves the same files as a run that got through.
TEST(Kill, EveryWriteOfACompactionThatMovesNoProfile) {
  Book b(dbtest::Config(10, 3));
  b.SetUsers(
      {Member("Ann Lee", kNewMemberStatus + 1, 1), Member("Bob Ray", kNewMemberStatus + 2, 3)});
  b.SetProfiles({Line('B', 2, "ann1"), Line('L', 1, "ann2"), Line('B', 1, "bob1"), Line('D', 2),
                 Line('D', 1)});
  b.h.WriteFile(kDayStampName, "01-31-1992\r\n");  // today: compaction only
  const auto before = b.Snapshot(kMaintenanceFiles);
  b.h.clock().SetDate(1, 31, 1992);
  CompactOnly(b, nullptr);
  const auto expected = b.Snapshot(kMaintenanceFiles);
  ASSERT_NE(expected, before);
  ASSERT_FALSE(b.h.FileExists("qpprof.jnl"));
  long n = 1;
  for (;; ++n) {
    b.Restore(before, kMaintenanceFiles);
    qptest::FaultFiles faulty(b.h.files());
    faulty.KillAtChange(n);
    try {
      CompactOnly(b, &faulty);
    } catch (const platform::DoorError&) {
    }
    if (!faulty.killed()) break;
    CompactOnly(b, nullptr);
    ASSERT_EQ(b.Snapshot(kMaintenanceFiles), expected) << "killed at change " << n;
  }
  EXPECT_GT(n, 2);
}

}  // namespace

namespace {

// A compaction alone (qpdoor /M on a day already maintained) killed at any
// change, then a caller's start, which finishes it and compacts nothing:
// the profiles are the compacted ones, and the spare left is blank.
TEST(Kill, EveryWriteOfACompactionThenACallersStart) {
  Book b(dbtest::Config(10, 3));
  b.SetUsers(
      {Member("Ann Lee", kNewMemberStatus + 1, 4), Member("Bob Ray", kNewMemberStatus + 2, 1)});
  b.SetProfiles({Line('B', 1, "bob1"), Line('D', 2), Line('D', 1), Line('B', 2, "ann1"),
                 Line('L', 1, "ann2")});
  b.h.WriteFile(kDayStampName, "01-31-1992\r\n");
  const auto before = b.Snapshot(kMaintenanceFiles);
  b.h.clock().SetDate(1, 31, 1992);
  CompactOnly(b, nullptr);
  const auto expected = b.Snapshot(kMaintenanceFiles);
  ASSERT_EQ(b.User(1).profile_start, 1);
  long n = 1;
  for (;; ++n) {
    b.Restore(before, kMaintenanceFiles);
    SetSpare(b, n % 2 == 0);
    qptest::FaultFiles faulty(b.h.files());
    faulty.KillAtChange(n);
    try {
      CompactOnly(b, &faulty);
    } catch (const platform::DoorError&) {
    }
    if (!faulty.killed()) break;
    Start(b, 1, 31);
    const std::string when = "killed at change " + std::to_string(n);
    const auto now = b.Snapshot(kMaintenanceFiles);
    // Killed before its journal was written, the compaction did not happen.
    if (now != before) {
      ASSERT_EQ(now, expected) << when;
    }
    ExpectSpareBlankAndApart(b, when);
  }
  EXPECT_GT(n, 5);
}

}  // namespace

namespace {

// maint.qp as earlier versions wrote it, for a pass killed after aging
// record 1: QPM3 (each record's first 32 bytes) and QPM4 (their 8-byte
// marks, one copy, no log length). The next start finishes that pass,
// aging nobody twice.
TEST(Kill, APassCutShortByTheEarlierVersionIsFinished) {
  Book clean;
  PrepareMaintenanceBook(clean);
  Start(clean, 1, 31);
  const std::string expected = clean.h.ReadFile(kUsersFileName);

  for (const bool marks : {false, true}) {
    SCOPED_TRACE(marks ? "QPM4" : "QPM3");
    Book b;
    PrepareMaintenanceBook(b);
    std::string users = b.h.ReadFile(kUsersFileName);
    auto word = [](uint64_t v, int bytes) {
      std::string out;
      for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
      return out;
    };
    std::string progress = std::string(marks ? "QPM4" : "QPM3") + "01-26-199201-31-1992" +
                           word(5, 4) + word(1, 4) + word(6, 4);
    for (size_t r = 0; r < 6; ++r) {
      const std::string record = users.substr(r * kUserRecordLength, kUserRecordLength);
      progress += marks ? word(MarkOf(record), 8) : record.substr(0, 32);
    }
    b.h.WriteFile("maint.qp", progress);
    SetStatusIn(users.data(), static_cast<int16_t>(StatusIn(users) + 5));
    b.h.WriteFile(kUsersFileName, users);

    Start(b, 1, 31);
    EXPECT_EQ(b.h.ReadFile(kUsersFileName), expected);
    EXPECT_FALSE(b.h.FileExists("maint.qp"));
  }
}

}  // namespace
