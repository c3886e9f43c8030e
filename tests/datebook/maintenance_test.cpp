// Aging and deleting members, the day stamp and the start options.
#include "door/datebook/maintenance.h"

#include <gtest/gtest.h>

#include "door/core/log.h"
#include "door/datebook/maintenance_progress.h"
#include "door/guards/exits.h"
#include "tests/datebook/fixture.h"

namespace {

using dbtest::Book;
using dbtest::Member;

constexpr const char* kHeading = "01-31-1992 21:05:09  Daily Maintenance ran\r\n";

TEST(Maintenance, JaneDoeIsDeletedAfterSixDaysAndKeptAfterFive) {
  const struct {
    const char* stamp;
    bool deleted;
    int status_after;
  } cases[] = {{"01-25-1992", true, kNewMemberStatus + 25},
               {"01-26-1992", false, kNewMemberStatus + 30}};
  for (const auto& c : cases) {
    Book b;
    b.SetUsers({dbtest::Member("Jane Doe", kNewMemberStatus + 25, 4)});
    b.SetAnswers(1, "ABCABCABCABCABCABC");
    b.h.WriteFile(kDayStampName, std::string(c.stamp) + "\r\n");
    Session& s = b.Open();
    CheckDay(s);
    const UserRecord u = b.User(1);
    EXPECT_EQ(u.user_status, c.status_after) << c.stamp;
    EXPECT_EQ(u.profile_start, c.deleted ? 4 : 0) << c.stamp;  // compaction drops a dangling start
    const std::string deleting = "Deleting Jane Doe (on 31 days ago)";
    if (c.deleted) {
      EXPECT_TRUE(u.IsDeleted());
      EXPECT_EQ(b.Answers(1), std::string(18, ' '));
      EXPECT_EQ(b.h.ReadFile("qpdoor.log"), kHeading + std::string(21, ' ') + deleting + "\r\n");
      EXPECT_NE(b.h.LocalTranscript().find(deleting), std::string::npos);
    } else {
      EXPECT_EQ(u.TrimmedName(), "Jane Doe");
      EXPECT_EQ(b.h.ReadFile("qpdoor.log"), kHeading);
    }
    EXPECT_EQ(b.h.ReadFile(kDayStampName), "01-31-1992\r\n");
  }
}

TEST(Maintenance, WhoIsAgedAndWhoIsNot) {
  Configuration c = dbtest::Config();
  c.inactive_days = 600;
  Book b(c);
  UserRecord locked = Member("Lock Ed", kQuestionnaireActive + 100);
  UserRecord hidden_sysop = Member("Sysop", kAllowedToEnter + 500);
  b.SetUsers({locked, dbtest::Deleted(kAllowedToEnter + 7), hidden_sysop,
              Member("Old Timer", kNewMemberStatus + 511), UserRecord::Never(),
              Member("After Gap", kNewMemberStatus)});
  b.h.WriteFile(kDayStampName, "01-11-1992\r\n");  // 20 days
  Session& s = b.Open();
  CheckDay(s);
  EXPECT_EQ(b.User(1).Encode(), locked.Encode());                   // locked out: never aged
  EXPECT_EQ(b.User(2).user_status, kAllowedToEnter + 7);            // deleted slot untouched
  EXPECT_EQ(b.User(3).user_status, kAllowedToEnter + (520 & 511));  // the counter keeps 9 bits
  EXPECT_EQ(b.User(4).user_status,
            kNewMemberStatus + (531 & 511));           // 600 is never reached day by day
  EXPECT_EQ(b.User(6).user_status, kNewMemberStatus);  // beyond the first empty slot
}

TEST(Maintenance, DayStamps) {
  const struct {
    const char* stamp;  // nullptr: no day.qp
    bool heading;
    int days_after;
    const char* stamp_after = "01-31-1992\r\n";
  } cases[] = {
      {nullptr, false, 2},           // first start after setup
      {"", false, 2},                // empty first line
      {"13-01-1991\r\n", false, 2},  // no such month
      {"01-31-1992\r\n", false, 2},  // maintained today already
      {"01-30-1992\r\n", true, 3},
      {"02-05-1992\r\n", true, 2,
       "02-05-1992\r\n"},  // clock set back: nothing aged, the stamp stays
  };
  for (const auto& c : cases) {
    Book b;
    b.SetUsers({Member("Ann Lee", kNewMemberStatus + 2)});
    if (c.stamp) b.h.WriteFile(kDayStampName, c.stamp);
    Session& s = b.Open();
    CheckDay(s);
    const std::string label = c.stamp ? c.stamp : "(none)";
    EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + c.days_after) << label;
    EXPECT_EQ(b.h.FileExists("qpdoor.log"), c.heading) << label;
    EXPECT_EQ(b.h.ReadFile(kDayStampName), c.stamp_after) << label;
  }
}

// A day stamp that is not a whole date counts as missing: nobody is aged
// (and certainly nobody deleted), and today's stamp replaces it.
TEST(Maintenance, BadStampsAgeNobody) {
  for (const char* bad : {"12-18-2026 ", "12-18-26", " 12-18-2026", "12-18-2026x", "1-30-1992",
                          "01-30-92", "02-30-1991", "01-30-0001", "\x1a"}) {
    Book b;
    b.SetUsers({Member("Ann Lee", kNewMemberStatus + 29)});
    b.h.WriteFile(kDayStampName, std::string(bad) + "\r\n");
    Session& s = b.Open();
    CheckDay(s);
    EXPECT_EQ(b.User(1).TrimmedName(), "Ann Lee") << '"' << bad << '"';
    EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + 29) << '"' << bad << '"';
    EXPECT_FALSE(b.h.FileExists("qpdoor.log")) << '"' << bad << '"';
    EXPECT_EQ(b.h.ReadFile(kDayStampName), "01-31-1992\r\n") << '"' << bad << '"';
  }
}

// One start with the clock at 1980 must not make 1980 the stamp: the stamp
// never moves back, and the next start with the right clock ages by the
// one day that really passed.
TEST(Maintenance, ClockAt1980OnceDeletesNobody) {
  Book b;
  b.SetUsers({Member("Ann Lee", kNewMemberStatus + 29), Member("Bob Ray", kNewMemberStatus + 2)});
  b.h.WriteFile(kDayStampName, "01-30-1992\r\n");
  b.h.clock().SetDate(1, 1, 1980);
  CheckDay(b.Open());
  CloseDateBook(b.h.session().book);
  EXPECT_EQ(b.h.ReadFile(kDayStampName), "01-30-1992\r\n");
  EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + 29);
  EXPECT_EQ(b.h.ReadFile("qpdoor.log"),
            "01-01-1980 21:05:09  Day stamp 01-30-1992 is later than today: no maintenance\r\n");

  b.h.clock().SetDate(1, 31, 1992);
  CheckDay(b.Open());
  EXPECT_EQ(b.User(1).TrimmedName(), "Ann Lee");
  EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + 30);
  EXPECT_EQ(b.User(2).user_status, kNewMemberStatus + 3);
  EXPECT_EQ(b.h.ReadFile(kDayStampName), "01-31-1992\r\n");
}

TEST(Maintenance, NewYearAfterALeapYearCountsNoDay) {
  Book b;
  b.SetUsers({Member("Ann Lee", kNewMemberStatus + 2)});
  b.h.WriteFile(kDayStampName, "12-31-2024\r\n");
  b.h.clock().SetDate(1, 1, 2025);
  Session& s = b.Open();
  CheckDay(s);
  EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + 2);
  EXPECT_EQ(b.h.ReadFile("qpdoor.log"), "01-01-2025 21:05:09  Daily Maintenance ran\r\n");
  EXPECT_EQ(b.h.ReadFile(kDayStampName), "01-01-2025\r\n");
}

TEST(Maintenance, StartOptions) {
  // /S touches nothing; /M ends the door after the work, and on a day
  // already maintained only compacts.
  const struct {
    int option;
    const char* stamp;
    bool ends;
    int days_after;
    bool compacted;
  } cases[] = {
      {2, "01-30-1992\r\n", false, 2, false},
      {1, "01-30-1992\r\n", true, 3, true},
      {1, "01-31-1992\r\n", true, 2, true},
      {0, "01-31-1992\r\n", false, 2, false},
  };
  for (const auto& c : cases) {
    Book b;
    b.SetUsers({Member("Ann Lee", kNewMemberStatus + 2, 3)});
    b.SetProfiles({dbtest::Line('D', 2), dbtest::Line('D', 1), dbtest::Line('B', 1, "Hello")});
    b.h.WriteFile(kDayStampName, c.stamp);
    Session& s = b.Open();
    s.options.maintenance_option = c.option;
    bool ended = false;
    try {
      CheckDay(s);
    } catch (const SessionEnd&) {
      ended = true;
    }
    const std::string label = std::to_string(c.option) + " " + c.stamp;
    EXPECT_EQ(ended, c.ends) << label;
    EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + c.days_after) << label;
    EXPECT_EQ(b.User(1).profile_start, c.compacted ? 1 : 3) << label;
    EXPECT_EQ(b.h.ReadFile(kDayStampName), c.option == 2 ? c.stamp : "01-31-1992\r\n") << label;
  }
}

TEST(Maintenance, MaintenanceOnlyRunEndsWithoutLogon) {
  dbtest::Book b;
  b.SetUsers({dbtest::Member("Ann Lee", kNewMemberStatus + 2)});
  b.h.WriteFile(kDayStampName, "01-30-1992\r\n");
  EXPECT_EQ(b.h.Run("/M"), qptest::Harness::End::kSessionEnd) << b.h.last_error();
  EXPECT_EQ(b.User(1).user_status, kNewMemberStatus + 3);
  const std::string screen = b.h.LocalTranscript();
  EXPECT_NE(screen.find("Updating the Date Book..."), std::string::npos);
  EXPECT_EQ(screen.find("Qupido version"), std::string::npos);
  EXPECT_EQ(screen.find("Returning to"), std::string::npos);
}

// What the maintenance tells, by whom it is seen.
struct TellsApart : Report {
  struct NoDots : ProgressSink {
    void Add() override {}
    void Finish() override {}
  };
  void Log(std::string_view text) override { logged += std::string(text) + "\n"; }
  void Send(std::string_view text, SendMode) override { sent += std::string(text) + "|"; }
  void Local(std::string_view text) override { local += text; }
  std::string TimeText() override { return "12:00:00"; }
  std::unique_ptr<ProgressSink> StartDots() override { return std::make_unique<NoDots>(); }
  std::string logged, sent, local;
};

// The caller waiting at logon sees the heading and the dots; the names of
// the members deleted are for the sysop's screen (and the log) only.
TEST(Maintenance, TheCallerNeverSeesWhoIsDeleted) {
  Book b;
  std::vector<UserRecord> users;
  for (int r = 1; r <= 10; ++r) users.push_back(Member("Member " + std::to_string(r), 1536 + r));
  users[3] = Member("Jane Doe", kNewMemberStatus + 25);
  b.SetUsers(users);
  b.h.WriteFile(kDayStampName, "01-25-1992\r\n");
  Session& s = b.Open();
  TellsApart report;
  MaintainDay(BookOf(s), report, "01-31-1992", 0);
  EXPECT_TRUE(b.User(4).IsDeleted());
  EXPECT_EQ(report.sent.find("Jane Doe"), std::string::npos) << report.sent;
  EXPECT_EQ(report.sent.find("Updating the Date Book..."), 0u) << report.sent;
  EXPECT_NE(report.local.find("Deleting Jane Doe (on 31 days ago)\r"), std::string::npos);
  EXPECT_NE(b.h.ReadFile(kLogFileName).find("01-31-1992 12:00:00  Daily Maintenance ran"),
            std::string::npos);
}

}  // namespace

namespace {

// maint.qp keeps these marks across versions: a pass cut short by one
// version is finished by the next, so the digest must never change.
TEST(Maintenance, ProgressMarksAreTheSameInEveryVersion) {
  EXPECT_EQ(MarkOf(UserRecord::Make("Ann Lee", 1537).Encode()), 0xe5c3be5feb42078bu);
  EXPECT_EQ(MarkOf(UserRecord::Never().Encode()), 0x5eb65a22951c8b8bu);
  // A short record reads as zeros where it ends.
  EXPECT_EQ(MarkOf("Ann"), MarkOf(std::string("Ann") + std::string(29, '\0')));
}

}  // namespace
