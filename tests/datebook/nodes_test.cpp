// Several door processes on one date book at the same moment.
#include <gtest/gtest.h>

#include <set>

#include "door/datebook/entry_points.h"
#include "door/datebook/maintenance.h"
#include "door/guards/exits.h"
#include "tests/datebook/fixture.h"
#include "tests/datebook/together.h"

namespace {

using dbtest::Book;
using dbtest::Member;

// The number of workers handed to RunTogether, and also a figure the expected slot count and file
// size are worked out from.
constexpr int kNodes = 8;

// A door process of its own on the installation in dir.
struct Node {
  // The members are built in the order they are declared, so s must stay last: it takes the
  // console, clock and files above it.
  explicit Node(const std::string& dir) : files(dir), s(console, clock, files) {
    s.SetConfiguration(ReadConfiguration(files));
    s.options.local_mode = true;
    // The date is copied as text here, so a test that sets the clock later must fill options.today
    // again.
    s.options.today = clock.DateText();
  }
  platform::Console console;
  platform::FakeClock clock;
  platform::RealFiles files;
  Session s;
};

TEST(Nodes, MembersJoiningAtOnceGetSlotsOfTheirOwn) {
  for (int max_users : {0, 20}) {
    Book b(dbtest::Config(max_users));
    b.SetUsers({Member("Ann Lee"), dbtest::Deleted(), Member("Bob Ray")});
    const auto slots = dbtest::RunTogether(kNodes, [&](int i, const std::function<void()>& wait) {
      Node n(b.h.dir());
      // Each node opens the book before wait(), so what it read of the members may be out of date
      // by the time it adds its own.
      OpenDateBook(BookOf(n.s), n.s.entry, n.s.matches);
      n.s.caller.first_name = "Member";
      n.s.caller.last_name = std::to_string(i);
      wait();
      // True means no slot was found; "full" then turns into 0 in atoi and fails the ASSERT_GT
      // below.
      if (AddUser(BookOf(n.s), n.s.entry, MemberName(n.s.caller), n.s.matches))
        return std::string("full");
      return std::to_string(n.s.entry.current_record);
    });
    std::set<std::string> distinct(slots.begin(), slots.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kNodes)) << "max_users " << max_users;
    for (size_t i = 0; i < slots.size(); ++i) {
      const int r = std::atoi(slots[i].c_str());
      ASSERT_GT(r, 0) << slots[i];
      EXPECT_EQ(b.User(r).TrimmedName(), "Member " + std::to_string(i));
    }
    EXPECT_EQ(b.User(1).TrimmedName(), "Ann Lee");
    EXPECT_EQ(b.User(3).TrimmedName(), "Bob Ray");
    if (max_users == 0) {
      // Three records were there and eight join, one of them in the deleted slot: 3 + 8 - 1 = 10
      // records of 48 bytes, so 480.
      EXPECT_EQ(b.h.ReadFile(kUsersFileName).size(), (3u + kNodes - 1) * 48);
    }
  }
}

TEST(Nodes, OnlyOneProcessRunsTheDaysMaintenance) {
  Book b(dbtest::Config(20));
  std::vector<UserRecord> users;
  for (int i = 0; i < 15; ++i)
    users.push_back(Member("Member " + std::to_string(i), kNewMemberStatus + i));
  b.SetUsers(users);
  b.h.WriteFile(kDayStampName, "06-15-1991\r\n");
  const auto results = dbtest::RunTogether(kNodes, [&](int, const std::function<void()>& wait) {
    Node n(b.h.dir());
    n.clock.SetDate(6, 18, 1991);
    // The constructor took the date before SetDate, so it is read again here.
    n.s.options.today = n.clock.DateText();
    OpenDateBook(BookOf(n.s), n.s.entry, n.s.matches);
    wait();
    CheckDay(n.s);
    return std::string("ok");
  });
  for (const std::string& r : results) EXPECT_EQ(r, "ok");
  // From 15 to 18 June is three days, so member 14 goes from 14 to 17; a second pass over the same
  // stamp would add three more.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(b.User(i + 1).user_status, kNewMemberStatus + i + 3) << i;
  const std::string log = b.h.ReadFile("qpdoor.log");
  size_t runs = 0;
  for (size_t at = log.find("Daily Maintenance ran"); at != std::string::npos;
       at = log.find("Daily Maintenance ran", at + 1)) {
    ++runs;
  }
  EXPECT_EQ(runs, 1u);
  EXPECT_EQ(b.h.ReadFile(kDayStampName), "06-18-1991\r\n");
}

}  // namespace
